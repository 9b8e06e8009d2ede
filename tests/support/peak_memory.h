// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The process's peak resident memory so far, for logs and benchmark reports; never for an assertion.

#include <sys/resource.h>

namespace test_support {

inline long peak_memory_kib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss; // KiB on Linux
}

} // namespace test_support
