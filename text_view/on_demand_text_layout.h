// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractTextDocumentLayout>
#include <QBasicTimer>
#include <QFont>
#include <QPointer>
#include <QTextEdit>
#include <QTextOption>

#include <optional>
#include <utility>

class QTextLayout;

// The layout of a plain-text QTextEdit whose cost does not grow with the document. Qt's own layout walks every
// block after each edit; this one lays out only the blocks that an edit changed or that a paint or a hit test
// needs, and gives every other block a height estimated from its length. Each block's height is kept in the
// document's own per-block line counts, in whole pixels: QTextDocument keeps running totals of them, so a block's
// place and the block at a place are found in O(log n). A paced pass measures the estimated blocks in the
// background while the editor is shown, in slices short enough that input never waits longer than a frame.
//
// What it draws is what QTextDocumentLayout draws for plain text: the same lines at the same places, selections,
// the cursor and the input method's pre-edit text. It knows no tables, lists, frames, floats or block margins.
// A block too long for Qt to lay out in one go (65,536 characters and more) is shown in lines of as many
// characters as the width holds, each laid out on its own when it is painted.
// It also drops the viewport's mouse moves without a button, for which the text control asks
// QAbstractTextDocumentLayout::blockWithMarkerAt, which walks every block of the document.
class OnDemandTextLayout : public QAbstractTextDocumentLayout
{
public:
    // Becomes the layout of document, which editor shows or is about to show.
    OnDemandTextLayout(QTextEdit *editor, QTextDocument *document);
    // Becomes the layout of document before any editor shows it, on the document's thread, which need not be the
    // GUI thread: a document filled on another thread is estimated there. The document should already have the
    // font, text option and page size that the editor will give it. show_in then gives it its editor, on the
    // editor's thread.
    explicit OnDemandTextLayout(QTextDocument *document);
    void show_in(QTextEdit *editor);

    void draw(QPainter *painter, const PaintContext &context) override;
    int hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override;
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame *frame) const override;
    QRectF blockBoundingRect(const QTextBlock &block) const override;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    friend class OnDemandTextLayoutProbe;

    // Lengths in 1/64 pixel, the fixed point in which Qt's layout adds them up.
    struct Metrics
    {
        int left = 0, top = 0, right = 0, bottom = 0; // the root frame's margins
        int width = 0;                                // the width lines are broken at
        int line_step = 0;                            // a line of the default font, as a block's inner lines advance
        int last_line = 0;                            // and as a block's last line does
        int character_width = 1;                      // for the estimate
    };

    // What the heights of a whole estimate depend on besides the text.
    struct Basis
    {
        Metrics metrics;
        qreal page_width = -1;
        QFont font;
        QTextOption option;
    };

    void measure_frame(bool whole);
    Basis basis() const;
    static bool same(const Basis &a, const Basis &b);
    void note_text_change();
    qint64 block_top(const QTextBlock &block) const;
    QTextBlock block_at(qint64 y) const;
    qint64 estimate(const QTextBlock &block) const;
    static bool is_long(const QTextBlock &block);
    int columns() const;
    int long_block_lines(const QTextBlock &block) const;
    // Lays out one line of a long block in piece; gives the line's first and end place in the block.
    std::pair<int, int> long_block_line(const QTextBlock &block, int line, QTextLayout &piece) const;
    QRectF block_rect(const QTextBlock &block, const QTextLayout *layout) const;
    int lay_out(const QTextBlock &block, QTextLayout *layout) const;
    QTextLayout *laid_out(const QTextBlock &block) const;
    void store_height(QTextBlock block, qint64 height, bool keep_view) const;
    bool is_current(const QTextBlock &block) const;
    void estimate_blocks(QTextBlock first, const QTextBlock &last);
    void draw_block(QPainter *painter, const PaintContext &context, const QTextBlock &block,
                    const QRectF &frame_clip) const;
    void draw_long_block(QPainter *painter, const PaintContext &context, const QTextBlock &block, const QRectF &clip,
                         const QRectF &frame_clip) const;
    void measure_slice();
    void report_size() const;
    void request_measuring();

    // Guarded: the document and its layout can outlive the editor, and a dying editor's viewport still reports.
    QPointer<QTextEdit> editor;
    const QObject *viewport = nullptr;
    Metrics metrics;
    QFont measured_font; // the font the line lengths in metrics were measured in
    qreal page_width = -1;
    // A block's user state tells what its height is: generation × kinds_per_generation (4) + its kind, where a new
    // width or font starts a generation. A block of an earlier generation has a height estimated at another width.
    enum Kind { Estimated = 1, Measured = 2, LaidOut = 3 }; // LaidOut: its own layout holds its lines
    int state(Kind kind) const;
    int generation = 1;
    mutable int widest = 0;              // the widest line laid out in this generation
    mutable qint64 shift_above_view = 0; // height that measured blocks above the visible part gained
    mutable QSizeF reported_size;
    int reported_height = 0; // the sum of the block heights after the last change
    mutable QBasicTimer size_timer;
    QBasicTimer measure_timer;
    int measure_position = 0;
    bool estimated = false; // some blocks may have estimated heights
    // The basis of the last whole estimate, and whether the text changed since: a whole relayout that changes
    // neither (QTextEdit sets the page size again when it takes a document) leaves the heights as they are.
    std::optional<Basis> estimated_for;
    bool text_changed = true;
    bool measure_again = false; // blocks were estimated behind the pass
    bool reestimating = false;  // the pass estimates blocks of earlier generations before it measures
    mutable bool shown = false;
};
