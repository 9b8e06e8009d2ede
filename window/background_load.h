// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "srt_file.h"
#include "subtitle_entry.h"

#include <QFont>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QTextOption>

#include <functional>
#include <memory>
#include <optional>

class QTextDocument;
class QTextEdit;
class QWidget;
class RawViewSync;

// What a load reads: the file's text, its entries, and a document holding the text for the raw view.
struct LoadedFile
{
    srt::FileResult read;
    QList<SubtitleEntry> entries;
    // Belongs to the GUI thread, with its OnDemandTextLayout, which still wants its editor (show_in); null when
    // the read failed.
    std::unique_ptr<QTextDocument> document;
    RawViewSync *sync = nullptr; // the document's, which has taken the text as read
};

// A load longer than this shows its progress.
constexpr int load_progress_after_ms = 500;

// Reads and parses the file and fills a document with its text, on a thread of its own, while the event loop goes
// on: filling a document costs a few microseconds per line, seconds for a large file, and the window must repaint
// meanwhile. Input to window waits until the load is over, as a modal dialog would make it wait. A load that runs
// longer than load_progress_after_ms shows a progress dialog over window, whose Cancel ends it: then nothing is
// returned. The document takes view's font as its default font and the text option and page size of view's
// document, and its layout estimates every block's height and its synchronisation reads every block on the load's
// thread. The dialog is named after the file, and say tells a screen reader from it how far the load has come, a
// quarter at a time, instead of every change of the bar.
using ProgressSaying = std::function<void(QWidget *from, const QString &message)>;
std::optional<LoadedFile> load_in_background(QWidget *window, const QString &path, const QTextEdit *view,
                                             const ProgressSaying &say);
