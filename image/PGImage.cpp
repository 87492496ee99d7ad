/*
 * A Qt widget that shows a pixel picture in a bordered area with optional scroll bars, a paint box
 * sized and placed for stretch, centring and zoom, tiled and mirrored drawing, and a marching-ants
 * selection the mouse can create, move, resize or pan. Picture changes go through
 * PixelGraphicChanged, which stops any build, caches the picture size, auto-sizes and calls
 * Rearrange; Rearrange places the paint box and calls UpdateScrollBars. Each client paint calls
 * Paint, which asks CreatePaintPixelGraphic whether a display copy is needed and starts building
 * one, either inline or on a worker whose results come back as posted events. FGeneration numbers
 * each build so stale results and progress are dropped, and FOperations counts picture operations
 * during which no build may start. The selection frame and handles are drawn by the paint box,
 * which is a child of the client area.
 */
#include "image/PGImage.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstring>

#include "image/PGControls.h"
#include "platform/MathUtil.h"
#include "platform/Paint.h"
#include "platform/Streams.h"

// ---- cursors -------------------------------------------------------------------

namespace {

// Cursor pictures: 'X' black, 'o' white, anything else transparent; placed at
// (left, top) of a 32 x 32 cursor.
struct TCursorArt {
    // Left and Top place the art inside the 32 x 32 cursor, HotX and HotY are the hotspot in
    // cursor coordinates, and each row is a zero-terminated string laid at y = Top + its index.
    int Left, Top, HotX, HotY;
    std::vector<const char*> Rows;
};

// Builds 1-bit AND and XOR masks of 32 rows x 4 bytes (128 bytes). Both start transparent (AND
// set, XOR clear); 'X' clears the AND bit to give black, and 'o' clears AND and sets XOR to give
// white.
QCursor CursorFromArt(const TCursorArt& art) {
    uint8_t andMask[128], xorMask[128];
    std::memset(andMask, 0xFF, sizeof andMask);
    std::memset(xorMask, 0, sizeof xorMask);
    for (size_t r = 0; r < art.Rows.size(); ++r) {
        const int y = art.Top + static_cast<int>(r);
        // A row stops at its terminator, and rows that fall at y 32 or below the cursor get no
        // pixels; columns past 32 are skipped one by one.
        for (int c = 0; art.Rows[r][c] && y < 32; ++c) {
            const int x = art.Left + c;
            const char ch = art.Rows[r][c];
            if (x >= 32 || (ch != 'X' && ch != 'o')) continue;
            // Masks are stored big-endian by bit. For example, x = 10 and y = 3 gives byte 3*4 +
            // 10/8 = 13 and bit 0x80 >> 2 = 0x20.
            const int byte = y * 4 + x / 8, bit = 0x80 >> (x % 8);
            andMask[byte] &= static_cast<uint8_t>(~bit);
            if (ch == 'o') xorMask[byte] |= static_cast<uint8_t>(bit);
        }
    }
    return MakeCursor(art.HotX, art.HotY, 32, 32, andMask, xorMask);
}

// A thin cross of dashed black-and-white arms around an open centre.
QCursor MakeCrossCursor() {
    // Both arms run along row 15 and column 15. Skipping k = 12..18 leaves a 7-pixel open centre
    // around the hotspot, and the colour alternates every two pixels: k 0-1 black, 2-3 white, and
    // so on.
    std::vector<std::string> rows(32, std::string(32, ' '));
    for (int k = 0; k < 32; ++k) {
        if (k >= 12 && k <= 18) continue;
        const char c = (k / 2) % 2 ? 'o' : 'X';
        rows[15][k] = c;
        rows[k][15] = c;
    }
    // The Rows pointers point into the local strings, which live until CursorFromArt has copied
    // them into masks.
    TCursorArt art{0, 0, 15, 15, {}};
    for (const std::string& r : rows) art.Rows.push_back(r.c_str());
    return CursorFromArt(art);
}

// Built once, on first use, as a function-local static. The array order (open hand, closed hand,
// cross, move) must match the TPGImageCursor values PGImageCursor uses as indices.
const std::array<QCursor, 4>& Cursors() {
    static const std::array<QCursor, 4> cursors = [] {
        const TCursorArt openHand{8,
                                  4,
                                  16,
                                  12,
                                  {"       XX       ", "   XX XooXXX    ", "  XooXXooXooX   ", "  XooXXooXooX X ",
                                   "   XooXooXooXXoX", "   XooXooXooXooX", " XX XoooooooXooX", "XooXXoooooooooX ",
                                   "XoooXooooooooX  ", " XooooooooooooX ", "  XoooooooooooX ", "  XooooooooooX  ",
                                   "   XoooooooooX  ", "    XoooooooX   ", "     XooooooX   ", "     XooooooX   "}};
        // The three empty rows push the fist down to y = 7, so the closed hand lines up under the
        // open hand with the same hotspot.
        const TCursorArt closedHand{8,
                                    4,
                                    16,
                                    12,
                                    {"", "", "", "    XX XX XX    ", "   XooXooXooXX  ", "   XooooooooXoX ",
                                     "    XoooooooooX ", "   XXoooooooooX ", "  XooooooooooX  ", "  XooooooooooX  ",
                                     "   XoooooooooX  ", "    XoooooooX   ", "     XooooooX   ", "     XooooooX   "}};
        // The 21 x 21 arrow art sits at (6, 5), so its centre cell (10, 10) lands on the hotspot
        // (16, 15).
        const TCursorArt move{
            6, 5, 16, 15, {"          X          ", "         XoX         ", "        XoooX        ",
                           "       XoooooX       ", "      XXXXoXXXX      ", "         XoX         ",
                           "    X    XoX    X    ", "   XX    XoX    XX   ", "  XoX    XoX    XoX  ",
                           " XooXXXXXXoXXXXXXooX ", "XoooooooooooooooooooX", " XooXXXXXXoXXXXXXooX ",
                           "  XoX    XoX    XoX  ", "   XX    XoX    XX   ", "    X    XoX    X    ",
                           "         XoX         ", "      XXXXoXXXX      ", "       XoooooX       ",
                           "        XoooX        ", "         XoX         ", "          X          "}};
        return std::array<QCursor, 4>{CursorFromArt(openHand), CursorFromArt(closedHand), MakeCrossCursor(),
                                      CursorFromArt(move)};
    }();
    return cursors;
}

// Kinds from the control's own pictures, or the platform size cursors; pckOwn, and any value
// outside the switch, use the paint box's own cursor id.
QCursor CursorOfKind(TPicBoxCursorKind kind, TCursor own) {
    switch (kind) {
        case pckOpenHand: return PGImageCursor(pgcOpenHand);
        case pckClosedHand: return PGImageCursor(pgcClosedHand);
        case pckCross: return PGImageCursor(pgcCross);
        case pckMove: return PGImageCursor(pgcMove);
        case pckSizeNS: return GetCursor(crSizeNS);
        case pckSizeWE: return GetCursor(crSizeWE);
        case pckSizeNWSE: return GetCursor(crSizeNWSE);
        case pckSizeNESW: return GetCursor(crSizeNESW);
        case pckOwn: break;
    }
    return GetCursor(own);
}

// The picture in the format Qt draws fastest, made once per paint so that
// every tile is drawn without another conversion.
QImage PaintImage(TPixelGraphic& g) {
    // An empty picture or one with a zero side gives a null image, which DrawTiles treats as
    // nothing to draw.
    if (g.GetEmpty() || g.GetWidth() <= 0 || g.GetHeight() <= 0) return QImage();
    if (g.GetBitCount() == 24) return g.QImageView().convertToFormat(QImage::Format_RGB32);
    return g.ToQImage();
}

// The framework's FrameRect with a brush: the rectangle's outer pixels.
void FrameWithBrush(QPainter& p, const TRect& r, const QBrush& brush) {
    // Right and Bottom are exclusive. For example, r = (10, 20, 30, 40) paints rows 20 and 39 and
    // columns 10 and 29, each one pixel wide.
    if (r.IsEmpty()) return;
    p.fillRect(QRect(r.Left, r.Top, r.Width(), 1), brush);
    p.fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), brush);
    p.fillRect(QRect(r.Left, r.Top, 1, r.Height()), brush);
    p.fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), brush);
}

// Shows the menu at the mouse; without a menu the request goes on to the
// parent, as the framework passes it up.
void PopupOrPass(QMenu* menu, QContextMenuEvent* event) {
    // Ignoring the event lets Qt offer it to the parent widget.
    if (!menu) return event->ignore();
    menu->popup(event->globalPos());
    event->accept();
}

}  // namespace

// The enum value indexes the four cursors directly, so it must lie in 0..3.
const QCursor& PGImageCursor(TPGImageCursor which) { return Cursors()[which]; }

// ---- client area -------------------------------------------------------------------

// The client area of the control: paints through the control and reports
// the mouse outside the paint box as the control's own.
class TPGImageClient : public TGraphicControl {
public:
    explicit TPGImageClient(TPGImage* owner) : TGraphicControl(owner), FOwner(owner) {
        // Every pixel is painted (margins, tiles or frame): nothing to erase.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    // The owner's paint scope spans the whole Paint call, including any display-copy build it
    // starts. The dirty rectangle is passed as the clip, so only tiles that meet it are drawn.
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        const TPGImage::TPaintScope painting(*FOwner);
        FOwner->Paint(p, TRect::FromQRect(event->rect()));
    }
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override {
        if (FOwner->OnMouseDown) FOwner->OnMouseDown(FOwner, button, shift, x, y);
    }
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override {
        if (FOwner->OnMouseUp) FOwner->OnMouseUp(FOwner, button, shift, x, y);
    }
    void MouseMove(TShiftState shift, int x, int y) override {
        // The handler is only asked while no forced screen cursor is set. It starts from the arrow
        // and may replace it before it is applied.
        if (FOwner->OnSetCursor && GetScreenCursor() == crDefault) {
            QCursor c(Qt::ArrowCursor);
            FOwner->OnSetCursor(FOwner, c);
            setCursor(c);
        }
        if (FOwner->OnMouseMove) FOwner->OnMouseMove(FOwner, shift, x, y);
    }
    void Click() override {
        if (FOwner->OnClick) FOwner->OnClick(FOwner);
    }
    void DblClick() override {
        if (FOwner->OnDblClick) FOwner->OnDblClick(FOwner);
    }
    // The client uses the control's menu; the paint box has its own.
    void contextMenuEvent(QContextMenuEvent* event) override { PopupOrPass(FOwner->PopupMenu, event); }

private:
    // Not owned: the TPGImage destructor deletes the client.
    TPGImage* FOwner;
};

// ---- paint box ---------------------------------------------------------------------

TPicBox::TPicBox(TPGImage* owner, QWidget* parent) : TGraphicControl(parent), FOwner(owner) {}

// With parent colour on, the box follows the control's colour; SetColor turns that off.
TColor TPicBox::GetColor() const { return FParentColor ? FOwner->GetColor() : FColor; }

void TPicBox::SetColor(TColor value) {
    FColor = value;
    FParentColor = false;
    FOwner->Invalidate();
}

void TPicBox::SetParentColor(bool value) {
    if (!ChangeField(FParentColor, value)) return;
    FOwner->Invalidate();
}

// Only the selection frame and the user's handler are drawn here. The picture under the box is
// painted by the client, the box's parent, through TPGImage::Paint.
void TPicBox::Paint(QPainter& canvas) {
    const TPGImage::TPaintScope painting(*FOwner);
    FOwner->PaintSelectionFrame(canvas);
    if (OnPaint) OnPaint(this);
}

// The control updates its drag before the base class runs the user handlers. On mouse up the order
// is reversed, so the drag is still active while the base class runs.
void TPicBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    FOwner->PicBoxMouseDown(button, x, y);
    TGraphicControl::MouseDown(button, shift, x, y);
}

void TPicBox::MouseMove(TShiftState shift, int x, int y) {
    FOwner->PicBoxMouseMove(x, y);
    TGraphicControl::MouseMove(shift, x, y);
}

void TPicBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseUp(button, shift, x, y);
    FOwner->PicBoxMouseUp(button, x, y);
}

void TPicBox::contextMenuEvent(QContextMenuEvent* event) { PopupOrPass(PopupMenu, event); }

// ---- construction ------------------------------------------------------------------

TPGImage::TPGImage(QWidget* parent) : QWidget(parent) {
    // The border is drawn in paintEvent and the children cover the inside, so nothing needs
    // erasing.
    setAttribute(Qt::WA_OpaquePaintEvent);
    FClient = new TPGImageClient(this);
    FHorzBar = new QScrollBar(Qt::Horizontal, this);
    FVertBar = new QScrollBar(Qt::Vertical, this);
    // Both bars stay hidden until UpdateScrollBars decides; any value change, by the user or by
    // code, moves the paint box.
    for (QScrollBar* bar : {FHorzBar, FVertBar}) {
        bar->hide();
        bar->setSingleStep(8);
        connect(bar, &QScrollBar::valueChanged, this, [this] { PositionPicBox(); });
    }
    // As a child of the client, the paint box is clipped to the client area and scrolls by being
    // moved within it.
    FPicBox = new TPicBox(this, FClient);
    // An idle worker, so that stopping the worker is always possible.
    FThread = std::make_unique<TCreatePaintPGThread>(false, true);
    // The 100 x 100 start matches sizeHint without auto size. Resized is called directly because
    // the widget is not yet shown and so has had no resize event.
    resize(100, 100);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    Resized();
    UpdateHints();
}

TPGImage::~TPGImage() {
    // The worker is stopped before the picture it may be reading is freed. DropPicture then
    // releases an attached picture without deleting it.
    StopThread();
    FThread.reset();
    DropPicture();
    FPaintPixelGraphic.reset();
    delete FMarchingTimer;
    delete FAutoScrollTimer;
    FMarchingTimer = FAutoScrollTimer = nullptr;
    // The paint box and client call back into the control: they go first.
    delete FPicBox;
    FPicBox = nullptr;
    delete FClient;
    FClient = nullptr;
}

// ---- the picture -------------------------------------------------------------------

TPixelGraphic* TPGImage::GetPixelGraphic() {
    if (FPainting > 0) {
        // The build under way was made from the picture as it is. Voiding it
        // here would keep the picture from showing, and a repaint asked for
        // would only start it again: it is finished instead.
        if (FThread) FThread->WaitFor();
        return FPixelGraphic.get();
    }
    // The caller may change the picture or hold it while events run: a copy
    // built from it before now must never replace it later.
    StopThread();
    return FPixelGraphic.get();
}

// Any other pointer, including null, is taken over and owned, and the old picture is freed unless
// it was attached.
void TPGImage::SetPixelGraphic(TPixelGraphic* graphic) {
    if (graphic && graphic == FPixelGraphic.get()) {
        // Handing the control its own picture again must not free it.
        StopThread();
        DropDisplayCopy();
        ConnectPicture(graphic);
        PixelGraphicChanged();
        return;
    }
    SetPixelGraphic(std::unique_ptr<TPixelGraphic>(graphic));
}

void TPGImage::SetPixelGraphic(std::unique_ptr<TPixelGraphic> graphic) {
    // Holding the control's own picture in a unique_ptr would delete it twice, so ownership is
    // given up and the raw-pointer path handles the re-set.
    if (graphic && graphic == FPixelGraphic) {
        SetPixelGraphic(graphic.release());
        return;
    }
    // The old picture is stopped, unhooked and freed before the new one is stored.
    ReleasePicture();
    FPixelGraphic = std::move(graphic);
    if (FPixelGraphic) ConnectPicture(FPixelGraphic.get());
    PixelGraphicChanged();
}

// An attached picture stays owned by the caller: DropPicture only releases it, and Threaded() is
// false while it is attached. Re-attaching the current picture keeps it and just stops the control
// from deleting it.
void TPGImage::AttachPixelGraphic(TPixelGraphic* graphic) {
    if (graphic && graphic == FPixelGraphic.get()) {
        SetPixelGraphic(graphic);
        FAttached = true;
        return;
    }
    ReleasePicture();
    FPixelGraphic.reset(graphic);
    FAttached = graphic != nullptr;
    if (FPixelGraphic) ConnectPicture(FPixelGraphic.get());
    PixelGraphicChanged();
}

void TPGImage::ReleasePicture() {
    // The build is stopped first because it may be reading the picture that is about to go.
    StopThread();
    DropPicture();
    DropDisplayCopy();
}

void TPGImage::DropPicture() {
    if (FPixelGraphic) {
        // A borrowed picture outlives the control: none of its handlers may
        // still point here.
        FPixelGraphic->OnChange = nullptr;
        FPixelGraphic->OnProgressStart = nullptr;
        FPixelGraphic->OnProgress = nullptr;
        FPixelGraphic->OnProgressEnd = nullptr;
    }
    // Releasing only forgets the pointer; the caller still owns an attached picture.
    if (FAttached) (void)FPixelGraphic.release();
    else FPixelGraphic.reset();
    FAttached = false;
    FOperations = 0;  // the operations under way were on the picture that went
}

void TPGImage::BeginOperation() {
    // Operations nest. With two nested operations the count goes 0→1 (the build stops), then 1→2;
    // EndOperation goes 2→1, then 1→0 and repaints.
    if (FOperations++ == 0) StopThread();
}

void TPGImage::EndOperation() {
    // The build held back starts at the next paint.
    if (FOperations > 0 && --FOperations == 0) Invalidate();
}

void TPGImage::ConnectPicture(TPixelGraphic* g) {
    // A load, stretch, save or filter reports progress, and its handlers may
    // run the event loop: until it ends no build may read the picture it
    // changes or replace it (a build under way is stopped), and the build
    // held back comes after it.
    g->OnProgressStart = [this](TPixelGraphic* sender) {
        BeginOperation();
        if (OnPixelGraphicProgressStart) OnPixelGraphicProgressStart(sender);
    };
    g->OnProgress = [this](TPixelGraphic* sender, int step, int max, bool& abort) {
        if (OnPixelGraphicProgress) OnPixelGraphicProgress(sender, step, max, abort);
    };
    g->OnProgressEnd = [this](TPixelGraphic* sender) {
        // The scope guard ends the operation even when the user's handler throws.
        const auto ended = qScopeGuard([this] { EndOperation(); });
        if (OnPixelGraphicProgressEnd) OnPixelGraphicProgressEnd(sender);
    };
    g->OnChange = [this](TPixelGraphic*) { PixelGraphicChanged(); };
}

void TPGImage::LoadFromFile(const std::string& fileName) {
    // The name is cleared first, so a failed or empty load leaves no file name behind. A name with
    // an empty file part loads nothing and leaves the control empty.
    FFileName.clear();
    std::unique_ptr<THourGlass> hourGlass;
    if (FShowHourGlass) hourGlass = std::make_unique<THourGlass>();
    ReleasePicture();
    try {
        if (!ExtractFileName(fileName).empty()) {
            auto g = std::make_unique<TPixelGraphic>();
            g->SetReadWarningAction(FReadWarningAction);
            g->SetBackgroundColor(FBackGroundColor);
            ConnectPicture(g.get());
            // Until the load returns, the new picture is not FPixelGraphic, so change notices
            // would describe the old state. Only the progress handlers stay, and they bracket the
            // load as an operation.
            g->OnChange = nullptr;  // the change handler joins once the file is in
            g->LoadFromFileExt(fileName, 0);
            ConnectPicture(g.get());
            FPixelGraphic = std::move(g);
            FFileName = fileName;
        }
    } catch (...) {
        // Either way the control refreshes to its current state. On a throw the half-loaded
        // picture is freed with its local owner.
        PixelGraphicChanged();
        throw;
    }
    PixelGraphicChanged();
}

void TPGImage::SaveToFile(const std::string& fileName) {
    // Saving with no picture throws instead of writing anything.
    if (!FPixelGraphic) throw EPGEmpty(FormatLangStr1(16, "PixelGraphic"));
    // Saving classifies the palette, and the progress handlers and warning
    // boxes may run the event loop: no build may read or replace the picture
    // until the save is done; a paint meanwhile shows the frame and clocks.
    TPixelGraphic* g = FPixelGraphic.get();
    BeginOperation();
    const auto saved = qScopeGuard([this] { EndOperation(); });
    g->SetSaveColorResWarningAction(FSaveColorResWarningAction);
    g->SaveToFile(fileName);
    // The name is only taken once SaveToFile has returned without throwing.
    FFileName = fileName;
}

void TPGImage::SetFileName(const std::string& value) {
    // The same name does not reload. Any other name, even an empty one, runs LoadFromFile and
    // replaces the picture.
    if (value != FFileName) LoadFromFile(value);
}

void TPGImage::PixelGraphicChanged() {
    StopThread();
    // The cached size is what layout, the selection frame and mouse mapping use from here on.
    FGraphicWidth = FPixelGraphic ? FPixelGraphic->GetWidth() : 0;
    FGraphicHeight = FPixelGraphic ? FPixelGraphic->GetHeight() : 0;
    const TSize size = AutoSizeNow();
    if (OnNewAutoSize) OnNewAutoSize(this, size.cx, size.cy);
    // The display copy is rebuilt at the next paint.
    FPaintStale = true;
    // In a layout the size comes from the layout, through the size hint.
    if (FAutoSize) updateGeometry();
    // A direct resize goes through SetBounds, which runs Resized and so Rearrange(true). The other
    // cases keep the size and only re-place the box.
    if (!FAutoSize || (width() == size.cx && height() == size.cy) || IsLaidOut(this)) Rearrange(false);
    else SetBounds(x(), y(), size.cx, size.cy);
    if (OnPixelGraphicChange) OnPixelGraphicChange(this);
}

TSize TPGImage::AutoSizeNow() const {
    // Passes the border width, the min and max limits, and the scroll bar size to AutoSizeOf.
    return AutoSizeOf(TSize(FGraphicWidth, FGraphicHeight), GetBorderWidth(), FAutoSizeMin, FAutoSizeMax,
                      TSize(ScrollBarSize, ScrollBarSize));
}

QSize TPGImage::sizeHint() const {
    if (!FAutoSize) return QSize(100, 100);
    const TSize size = AutoSizeNow();
    return QSize(size.cx, size.cy);
}

QSize TPGImage::minimumSizeHint() const {
    if (FAutoSize) return sizeHint();
    // Without auto size the minimum is the border on both sides plus 16; a 3D border gives 20 x
    // 20.
    const int b = 2 * GetBorderWidth();
    return QSize(b + 16, b + 16);
}

// ---- worker and display copy ---------------------------------------------------------

void TPGImage::StopThread() {
    if (FThread) {
        // FThread can only be null briefly, between the reset and the re-creation in
        // CreatePaintPixelGraphic.
        FThread->Terminate();
        FThread->WaitFor();
    }
    // A result posted just before the stop is still on its way: with a new
    // number it is freed unread when it arrives. The copy it would have
    // brought is built again at the next paint (also over a kept old copy),
    // which is asked for here unless this is a paint: that one goes on to
    // build it, and asking would paint without end.
    ++FGeneration;
    if (FCopyAwaited) {
        FPaintStale = true;
        if (FPainting == 0) Invalidate();
    }
    FCopyAwaited = false;
}

bool TPGImage::Threaded() const {
    // An attached picture is changed by its owner whenever the owner likes,
    // with no word before: only this thread may read it.
    return FUseThread && !FAttached;
}

bool TPGImage::IsBuilding() const { return FThread && FThread->isRunning(); }

void TPGImage::DropDisplayCopy() {
    // With keep-old in threaded mode, the current copy stays on screen marked stale, and the next
    // paint rebuilds over it. Otherwise it is freed, and paints fall back to the picture or the
    // empty frame.
    if (FKeepOldPaintPixelGraphic && Threaded()) FPaintStale = true;
    else FPaintPixelGraphic.reset();
}

void TPGImage::ReplacePicture(std::unique_ptr<TPixelGraphic> g) {
    // Swaps the stored picture without StopThread or PixelGraphicChanged, so the cached size and
    // layout are not updated here.
    DropPicture();
    FPixelGraphic = std::move(g);
    if (FPixelGraphic) ConnectPicture(FPixelGraphic.get());
}

void TPGImage::ReceiveDisplayCopy(std::unique_ptr<TPixelGraphic> g) {
    // The copy's generation has already been checked by the caller.
    if (FReduceOnLoad) {
        // The reduced copy becomes the picture itself and is drawn directly.
        FPaintPixelGraphic.reset();
        ReplacePicture(std::move(g));
    } else {
        FPaintPixelGraphic = std::move(g);
    }
    Invalidate();
}

bool TPGImage::CreatePaintPixelGraphic() {
    // Collects the picture, box and option state for DisplayCopyNeed. The return value tells Paint
    // to draw FPaintPixelGraphic instead of the picture. When a copy is needed but not built yet,
    // that pointer is null and Paint shows the frame and clocks.
    TDisplayCopyQuery q;
    q.ScreenBits = DisplayBitsPerPixel();
    q.HasPicture = FPixelGraphic != nullptr;
    if (FPixelGraphic) {
        q.PictureBits = FPixelGraphic->GetBitCount();
        q.PicturePaletteType = FPixelGraphic->GetPaletteType();
        q.PictureSize = TSize(FPixelGraphic->GetWidth(), FPixelGraphic->GetHeight());
    }
    q.PaintBoxSize = FBoxSize;
    q.BuiltSize = FBuiltSize;
    q.StretchMode = FStretchMode;
    q.ReduceOnLoad = FReduceOnLoad;
    q.PaintStale = FPaintStale;
    q.Allow24BitStretch = FAllow24BitStretch;
    q.Palette8BitSys8BitGraphic = FPalette8BitSys8BitGraphic;
    q.Palette8BitSys24BitGraphic = FPalette8BitSys24BitGraphic;
    const TDisplayCopyNeed n = DisplayCopyNeed(q);
    FPaintStale = n.PaintStale;
    const bool threaded = Threaded();
    const bool keepOld = FKeepOldPaintPixelGraphic && threaded;
    // A copy that is stale and not kept, or no longer needed at all, is freed together with any
    // build that is making one.
    if (((FPaintStale && !keepOld) || !n.Need) && FPaintPixelGraphic) {
        StopThread();
        FPaintPixelGraphic.reset();
    }
    // While the picture is inside an operation, the build waits for its end.
    if (FOperations > 0 || !(n.Need && (FPaintStale || (!FPaintPixelGraphic && FThread->Terminated())))) return n.Need;

    StopThread();
    if (!keepOld) FPaintPixelGraphic.reset();
    FProgressStage = 1;
    FStageCount = 1;
    FProgressPercent = 0;
    // The worker constructor's two flags differ from the idle worker made in the TPGImage
    // constructor.
    FThread.reset();
    FThread = std::make_unique<TCreatePaintPGThread>(true, !threaded);
    // Taken after StopThread's increment, so this build's events match FGeneration until the next
    // stop.
    const uint64_t generation = FGeneration;
    // Threaded builds post their result and progress as events handled in event(). Inline builds
    // run in DoTheWork on this thread and hand the copy to ReceiveDisplayCopy through
    // ResultMethod, possibly within this paint.
    if (threaded) FThread->PostMessages = true;
    else FThread->ResultMethod = [this](std::unique_ptr<TPixelGraphic> g) { ReceiveDisplayCopy(std::move(g)); };
    try {
        const TDisplayCopyPlan plan = PlanDisplayCopy(q, n.Resized);
        FStageCount = plan.StageCount;
        TDisplayCopyOptions options;
        options.StretchMode = FStretchMode;
        options.Dither = FDither;
        options.DitherErrorLimit = FDitherErrorLimit;
        options.DitherErrorLimitAuto = FDitherErrorLimitAuto;
        options.DitherErrorLimitSoft = FDitherErrorLimitSoft;
        options.RGBWeighting = FRGBWeighting;
        FThread->Prepare(this, generation, FPixelGraphic.get(), plan, options);
        // The size and state are set before the work, so a query during the build sees the copy as
        // under way. FCopyAwaited makes a stop before the result arrives ask for a rebuild.
        FBuiltSize = plan.Size;
        FPaintStale = false;
        FCopyAwaited = threaded;
        if (threaded) FThread->Resume();
        else FThread->DoTheWork();
    } catch (...) {
        // The frame and clocks stay until the next rebuild.
    }
    return n.Need;
}

void TPGImage::DisplayChanged() {
    // Marks the display copy stale so the next paint rebuilds it.
    FPaintStale = true;
    Invalidate();
}

bool TPGImage::event(QEvent* event) {
    if (event->type() == TPaintResultEvent::EventType) {
        auto* result = static_cast<TPaintResultEvent*>(event);
        // A result from an older generation, or an empty one, is not used; it goes with the event
        // when Qt deletes it.
        if (result->Generation == FGeneration && result->Graphic) {
            // The worker posts as its last step; let it end before the
            // picture it read may be freed.
            FThread->WaitFor();
            FCopyAwaited = false;
            ReceiveDisplayCopy(std::move(result->Graphic));
        }
        // Both custom events are consumed here and never reach QWidget::event.
        return true;
    }
    if (event->type() == TPaintProgressEvent::EventType) {
        const auto* progress = static_cast<const TPaintProgressEvent*>(event);
        // Progress from stopped builds is ignored; only the clock squares are repainted.
        if (progress->Generation == FGeneration) {
            FProgressStage = progress->Stage;
            FProgressPercent = progress->Percent;
            UpdateClocks();
        }
        return true;
    }
    return QWidget::event(event);
}

// ---- layout ----------------------------------------------------------------------------

int TPGImage::GetBorderWidth() const {
    // No border is 0, a 3D sunken edge is 2, and a flat frame is 1.
    if (FBorderStyle == bsNone) return 0;
    return FCtl3D ? 2 : 1;
}

TRect TPGImage::GetClientRect() const { return TRect(0, 0, FClient->width(), FClient->height()); }

TRect TPGImage::GetPicBoxRect() const { return TRect::FromQRect(FPicBox->geometry()); }

void TPGImage::SetBounds(int left, int top, int width, int height) {
    // The flag shows whether setGeometry delivered a resize event before returning. Negative sizes
    // are clamped to 0.
    FResizeSeen = false;
    setGeometry(left, top, std::max(0, width), std::max(0, height));
    // A hidden control gets its resize event only when shown.
    if (!FResizeSeen) Resized();
}

void TPGImage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FResizeSeen = true;
    Resized();
}

void TPGImage::Resized() {
    // The paint box leaves first, so that the scroll bars it needed go.
    FBoxOrigin = TPoint();
    FBoxSize = TSize();
    FPicBox->setGeometry(0, 0, 0, 0);
    UpdateScrollBars();
    Rearrange(true);
}

void TPGImage::UpdateScrollBars() {
    // Example: inside 300 x 200, extent 310 x 190, bar 16. Pass 1 shows horz (310 > 300), then
    // vert (190 > 184); pass 2 keeps both. The client is 284 x 184, and the ranges are 0..26 and
    // 0..6.
    const int b = GetBorderWidth(), bar = ScrollBarSize;
    const int w0 = std::max(0, width() - 2 * b), h0 = std::max(0, height() - 2 * b);
    // 64-bit sums keep origin plus size from overflowing int with a large zoom.
    const int64_t extentX = int64_t(FBoxOrigin.X) + FBoxSize.cx, extentY = int64_t(FBoxOrigin.Y) + FBoxSize.cy;
    bool horz = false, vert = false;
    if (FAutoScroll) {
        // Each bar narrows the other direction; the second pass settles it.
        for (int pass = 0; pass < 2; ++pass) {
            horz = extentX > w0 - (vert ? bar : 0);
            vert = extentY > h0 - (horz ? bar : 0);
        }
    }
    const int cw = std::max(0, w0 - (vert ? bar : 0)), ch = std::max(0, h0 - (horz ? bar : 0));
    FClient->setGeometry(b, b, cw, ch);
    FHorzBar->setGeometry(b, b + ch, cw, bar);
    FVertBar->setGeometry(b + cw, b, bar, ch);
    FHorzBar->setVisible(horz);
    FVertBar->setVisible(vert);
    // The page step is at least 1, even when the client collapses to zero.
    FHorzBar->setPageStep(std::max(1, cw));
    FVertBar->setPageStep(std::max(1, ch));
    // A hidden bar gets range 0, which forces its value back to 0.
    FHorzBar->setRange(0, horz ? static_cast<int>(std::max<int64_t>(0, extentX - cw)) : 0);
    FVertBar->setRange(0, vert ? static_cast<int>(std::max<int64_t>(0, extentY - ch)) : 0);
    PositionPicBox();
    update();
}

void TPGImage::PositionPicBox() {
    // The box sits at its origin minus the scroll; an origin of 0 scrolled to 26 puts it at x =
    // -26.
    FPicBox->move(FBoxOrigin.X - FHorzBar->value(), FBoxOrigin.Y - FVertBar->value());
    FClient->update();
}

bool TPGImage::ScrollPositionsCentred() const {
    const int cw = FClient->width(), ch = FClient->height();
    // When centring, the expected value is half the overhang; a 400-wide box in a 284-wide client
    // expects 58. Otherwise the expected value is 0.
    const int h = FCenter && FBoxSize.cx > cw ? (FBoxSize.cx - cw) / 2 : 0;
    const int v = FCenter && FBoxSize.cy > ch ? (FBoxSize.cy - ch) / 2 : 0;
    return FHorzBar->value() == h && FVertBar->value() == v;
}

void TPGImage::Rearrange(bool forced) {
    const int b = GetBorderWidth();
    const TSize area(width() - 2 * b, height() - 2 * b), bars(ScrollBarSize, ScrollBarSize);
    // StretchedSize picks the shown size and zoom from the stretch mode, picture size, inner area
    // and zoom factor.
    const TShownSize shown = StretchedSize(FStretch, TSize(FGraphicWidth, FGraphicHeight), area, bars, FZoomFactor);
    if (shown.Zoom != FZoom) {
        FZoom = shown.Zoom;
        if (OnZoomFactorChange) OnZoomFactorChange(this);
    }
    const TSize size(shown.Width, shown.Height);
    const TPoint at = ShownPlacement(FCenter, size, area, bars);
    // An unchanged size only repaints, unless a forced or always-rearrange call also finds the
    // origin or scroll positions off.
    if (FBoxSize == size && (!(forced || FRearrangeAlways) || (FBoxOrigin == at && ScrollPositionsCentred()))) {
        Invalidate();
        return;
    }
    // setValue and setGeometry can repaint at once; the flag makes Paint return until the layout
    // is whole.
    FLayoutInProgress = true;
    try {
        // Scrolling starts at 0, so the new ranges apply cleanly before centring sets the middle.
        FHorzBar->setValue(0);
        FVertBar->setValue(0);
        FBoxOrigin = at;
        FBoxSize = size;
        FPicBox->setGeometry(at.X, at.Y, size.cx, size.cy);
        UpdateScrollBars();
        if (FCenter) {
            if (size.cx > FClient->width()) FHorzBar->setValue((size.cx - FClient->width()) / 2);
            if (size.cy > FClient->height()) FVertBar->setValue((size.cy - FClient->height()) / 2);
        }
    } catch (...) {
        // The flag is cleared on a throw too, or Paint would stay blank.
        FLayoutInProgress = false;
        throw;
    }
    FLayoutInProgress = false;
    Invalidate();
}

void TPGImage::Invalidate() {
    FClient->update();
    // Transparent controls over the picture show what it paints below them.
    for (QWidget* parent : {static_cast<QWidget*>(this), FClient})
        for (QObject* child : parent->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (w && IsTransparentPGControl(w)) w->update();
        }
}

void TPGImage::SetBorderStyle(TBorderStyle value) {
    if (!ChangeField(FBorderStyle, value)) return;
    // A border change alters the size hints, the inner area and the border drawn in paintEvent.
    updateGeometry();
    Resized();
    update();
}

void TPGImage::SetCtl3D(bool value) {
    if (!ChangeField(FCtl3D, value)) return;
    updateGeometry();
    Resized();
    update();
}

void TPGImage::SetAutoScroll(bool value) {
    // Bars appear or go only in UpdateScrollBars, which Resized runs.
    if (ChangeField(FAutoScroll, value)) Resized();
}

void TPGImage::SetColor(TColor value) {
    if (ChangeField(FColor, value)) Invalidate();
}

// ---- painting ------------------------------------------------------------------------------

void TPGImage::paintEvent(QPaintEvent*) {
    // Only the border and the square between two visible bars are drawn here; the children cover
    // everything else.
    QPainter p(this);
    TRect r(0, 0, width(), height());
    if (GetBorderWidth() == 2) DrawEdge(p, r, EDGE_SUNKEN, BF_RECT);
    else if (GetBorderWidth() == 1) FrameRect(p, r, clWindowFrame);
    if (!FHorzBar->isHidden() && !FVertBar->isHidden())
        FillRect(p, TRect::FromQRect(QRect(FVertBar->x(), FHorzBar->y(), ScrollBarSize, ScrollBarSize)), clBtnFace);
}

void TPGImage::Paint(QPainter& canvas, const TRect& clip) {
    // Skipped while Rearrange is changing geometry.
    if (FLayoutInProgress) return;
    const TRect r = GetPicBoxRect();
    // The decision, and any build it starts, comes before drawing, so an inline build's copy is
    // used in this same paint.
    TPixelGraphic* g = CreatePaintPixelGraphic() ? FPaintPixelGraphic.get() : FPixelGraphic.get();
    if (OnPainting) OnPainting(this);
    try {
        const TSize client(FClient->width(), FClient->height());
        // Tiling covers the client, so margins are only filled when not tiling, with nothing to
        // draw, or with an empty box.
        if (FTiling == tNone || !g || r.IsEmpty())
            for (const TRect& m : MarginRects(r, client)) FillRect(canvas, m, FColor);
        if (g) {
            DrawTiles(canvas, clip, r, *g);
        } else if (!r.IsEmpty()) {
            Rectangle(canvas, r, TPen(FPicBoxFrameColor), FPicBox->GetColor());
            if (FProgressClockVisible) DrawClocks(canvas, r);
        }
    } catch (...) {
        // The user's OnPaint runs even when drawing throws, then the error goes on.
        if (OnPaint) OnPaint(this);
        throw;
    }
    if (OnPaint) OnPaint(this);
}

void TPGImage::DrawTiles(QPainter& canvas, const TRect& clip, const TRect& r, TPixelGraphic& g) {
    // TileRangeOf gives rows G0..G1 and columns I0..I1 around the box; without tiling only the box
    // itself is in range.
    const TTileRange range = TileRangeOf(r, TSize(FClient->width(), FClient->height()), FTiling != tNone);
    if (range.Empty) return;
    struct TTile {
        TRect Rect;
        TTileMirror Mirror;
    };
    std::vector<TTile> tiles;
    // Mirrored copies of the picture, made when more than two tiles need one:
    // both ways, horizontal only, vertical only.
    const TTileMirror kinds[3] = {{true, true}, {true, false}, {false, true}};
    int counts[3] = {0, 0, 0};
    // Only tiles that meet the clip are kept, and each mirror kind is counted.
    for (int row = range.G0; row <= range.G1; ++row)
        for (int col = range.I0; col <= range.I1; ++col) {
            const TRect t = TileRect(r, row, col);
            if (IntersectRect(t, clip).IsEmpty()) continue;
            const TTileMirror m = TileMirrorOf(FTiling, FFlipHorizontal, FFlipVertical, row, col);
            tiles.push_back({t, m});
            for (int k = 0; k < 3; ++k)
                if (m == kinds[k]) ++counts[k];
        }
    if (tiles.empty()) return;
    const QImage image = PaintImage(g);
    if (image.isNull()) return;
    QImage mirrored[3];
    for (int k = 0; k < 3; ++k)
        if (counts[k] > 2) mirrored[k] = image.mirrored(kinds[k].Horizontal, kinds[k].Vertical);
    canvas.save();
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Source mode copies the pixels, alpha included, with no blending, and smoothing is off, so
    // scaled pixels stay sharp.
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    for (const TTile& t : tiles) {
        int kind = -1;
        for (int k = 0; k < 3; ++k)
            if (t.Mirror == kinds[k]) kind = k;
        const QRect target = t.Rect.ToQRect();
        if (kind < 0) canvas.drawImage(target, image);
        else if (!mirrored[kind].isNull()) canvas.drawImage(target, mirrored[kind]);
        else canvas.drawImage(target, image.mirrored(t.Mirror.Horizontal, t.Mirror.Vertical));
    }
    canvas.restore();
}

// Draws a 15 x 15 dial with both hands from its centre at origin + 7 to the points ClockHands
// gives for the stage and percent.
void DrawProgressClock(QPainter& canvas, TPoint origin, int stage, int percent, TColor bkColor, TColor lineColor) {
    const TPen pen(lineColor);
    Ellipse(canvas, TRect(origin.X, origin.Y, origin.X + 15, origin.Y + 15), pen, bkColor);
    TPoint hour, minute;
    ClockHands(origin, stage, percent, hour, minute);
    Line(canvas, pen, origin.X + 7, origin.Y + 7, hour.X, hour.Y);
    Line(canvas, pen, origin.X + 7, origin.Y + 7, minute.X, minute.Y);
}

void TPGImage::DrawClocks(QPainter& canvas, const TRect& r) {
    for (const TPoint& o : ClockOrigins(r, FProgress5Clocks))
        DrawProgressClock(canvas, o, FProgressStage, FProgressPercent, FProgressClockBkColor, FProgressClockLineColor);
}

void TPGImage::UpdateClocks() {
    if (!FProgressClockVisible) return;
    // Only each clock's 15 x 15 square is repainted, and only while the clocks are shown.
    for (const TPoint& o : ClockOrigins(GetPicBoxRect(), FProgress5Clocks)) FClient->update(o.X, o.Y, 15, 15);
}

// ---- selection ------------------------------------------------------------------------------

TRect TPGImage::GetSelectionFrame() const {
    // Each edge of the selection is mapped from picture to paint-box pixels, so the frame follows
    // zoom and stretch.
    return TRect(PictureToPaintBox(FSel.Left, FGraphicWidth, FBoxSize.cx),
                 PictureToPaintBox(FSel.Top, FGraphicHeight, FBoxSize.cy),
                 PictureToPaintBox(FSel.Right(), FGraphicWidth, FBoxSize.cx),
                 PictureToPaintBox(FSel.Bottom(), FGraphicHeight, FBoxSize.cy));
}

void TPGImage::SetSelection(bool value) {
    if (!ChangeField(FSelection, value)) return;
    if (FSelection) {
        // Each 50 ms tick advances the phase, so the eight phases cycle every 400 ms. The timer is
        // a child of the control, and turning the selection off deletes it.
        FMarchingTimer = new QTimer(this);
        FMarchingTimer->setInterval(50);
        connect(FMarchingTimer, &QTimer::timeout, this, [this] { MarchingTick(); });
        FMarchingTimer->start();
    } else {
        delete FMarchingTimer;
        FMarchingTimer = nullptr;
    }
    FPicBox->update();
    if (OnSelectionChange) OnSelectionChange(this);
}

void TPGImage::SetSelectionRect(int left, int top, int width, int height) {
    const TSelectionRect n{left, top, width, height};
    if (n == FSel) return;
    // Repainting strips both before and after the change redraws the old frame's area as well as
    // the new frame.
    if (FSelection) UpdateSelectionStrips();
    FSel = n;
    if (FSelection) UpdateSelectionStrips();
    if (OnSelectionChange) OnSelectionChange(this);
}

void TPGImage::UpdateSelectionStrips() {
    // Move-resize mode widens the strips to 8 pixels so the handles are repainted too.
    const int e = FActionMode == amMoveResizeCreateSelection ? 8 : 1;
    for (const TRect& strip : SelectionStrips(GetSelectionFrame(), e))
        if (!strip.IsEmpty()) FPicBox->update(strip.ToQRect());
}

void TPGImage::SetSelectionColor1(TColor value) {
    if (!ChangeField(FSelectionColor1, value)) return;
    // The cached phase brushes are dropped so AntsBrush rebuilds them with the new colours.
    for (auto& brush : FAntsBrushes) brush.reset();
}

void TPGImage::SetSelectionColor2(TColor value) {
    if (!ChangeField(FSelectionColor2, value)) return;
    for (auto& brush : FAntsBrushes) brush.reset();
}

const QBrush& TPGImage::AntsBrush(int k) {
    // One 8 x 8 pattern per phase k, made on first use and cached; k must lie in 0..7.
    if (!FAntsBrushes[k]) {
        QImage pattern(8, 8, QImage::Format_RGB32);
        const QRgb c1 = ToQColor(FSelectionColor1).rgb(), c2 = ToQColor(FSelectionColor2).rgb();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) pattern.setPixel(x, y, AntsSecondColor(x, y, k) ? c2 : c1);
        FAntsBrushes[k] = std::make_unique<QBrush>(pattern);
    }
    return *FAntsBrushes[k];
}

void TPGImage::PaintSelectionFrame(QPainter& canvas) {
    if (!FSelection) return;
    const TRect r = GetSelectionFrame();
    // The phase is offset by the frame's corner. FPhase 3, Left 10 and Top 4 give 17 mod 8, so
    // brush 1.
    const QBrush& brush = AntsBrush(PosMod(FPhase + r.Left + r.Top, 8));
    // The pattern is laid from the client area's origin, as a brush on the
    // window's device context would be.
    canvas.setBrushOrigin(-FPicBox->x(), -FPicBox->y());
    // Inflating by 1 lays the ants just outside the selected pixels.
    FrameWithBrush(canvas, r.Inflated(1, 1), brush);
    if (FActionMode == amMoveResizeCreateSelection)
        for (int state = dsHandleTopLeft; state <= dsHandleBottomRight; ++state)
            FrameWithBrush(canvas, HandleRect(r, state), brush);
}

void TPGImage::MarchingTick() {
    FPhase = (FPhase + 1) % 8;
    UpdateSelectionStrips();
}

// ---- mouse ---------------------------------------------------------------------------------------

TPoint TPGImage::PicturePoint(int x, int y) const {
    // The inverse of the frame mapping: paint-box pixels back to picture pixels, per axis.
    return TPoint(PaintBoxToPicture(x, FGraphicWidth, FBoxSize.cx), PaintBoxToPicture(y, FGraphicHeight, FBoxSize.cy));
}

bool TPGImage::Pannable() const {
    // Panning is possible only in a direction where the box overhangs the client and that bar is
    // shown.
    return (FBoxSize.cx > FClient->width() && !FHorzBar->isHidden()) ||
           (FBoxSize.cy > FClient->height() && !FVertBar->isHidden());
}

void TPGImage::PicBoxMouseDown(TMouseButton button, int x, int y) {
    // Left button only. The checks run in priority order: inside the selection (move it), then
    // pan, then a handle (resize), then a new selection.
    if (button != mbLeft) return;
    const TPoint p = PicturePoint(x, y);
    const TRect frame = GetSelectionFrame();
    const bool movesSelection = FActionMode == amMoveResizeCreateSelection || FActionMode == amMoveSelection ||
                                FActionMode == amMoveSelectionMoveImage;
    int handle = dsIdle;
    if (movesSelection && FSelection && frame.Contains(x, y)) {
        FDragState = dsMovingSelection;
        FLastPos = TPoint(x, y);
        FGrab = DragGrab(FSel, FDragState, p);
    } else if ((FActionMode == amMoveImage || FActionMode == amMoveSelectionMoveImage) && Pannable()) {
        FDragState = dsPanning;
        FLastPos = TPoint(x, y);
    } else if (FActionMode == amMoveResizeCreateSelection && FSelection && (handle = HandleAt(frame, x, y)) != dsIdle) {
        FDragState = handle;
        FLastPos = TPoint(x, y);
        FGrab = DragGrab(FSel, FDragState, p);
    } else if (FActionMode == amMoveResizeCreateSelection || FActionMode == amCreateSelection) {
        FDragState = dsCreatingSelection;
        SetSelection(true);
        FAnchor = p;
        // A new selection starts at the anchor point and grows as the mouse moves.
        const TSelectionRect s = DraggedSelection(FSel, FDragState, p, FGrab, FAnchor, TSize());
        SetSelectionRect(s.Left, s.Top, s.Width, s.Height);
    } else {
        return;
    }
    // Auto-scroll runs only for drag states ordered at or after dsMovingSelection; an existing
    // timer is kept.
    if (FDragState >= dsMovingSelection && !FAutoScrollTimer) {
        FAutoScrollTimer = new QTimer(this);
        FAutoScrollTimer->setInterval(50);
        connect(FAutoScrollTimer, &QTimer::timeout, this, [this] { AutoScrollTick(); });
        FAutoScrollTimer->start();
    }
    UpdatePicBoxCursor(x, y);
}

void TPGImage::PicBoxMouseMove(int x, int y) {
    if (FDragState == dsPanning) {
        const int oldH = FHorzBar->value(), oldV = FVertBar->value();
        // The values are clamped to the bar ranges. For example, FLastPos.X 100, x 90 and old
        // value 20 ask for 30; with a maximum of 26 the value becomes 26, and FLastPos.X becomes
        // 90 + 6 = 96.
        FHorzBar->setValue(oldH + FLastPos.X - x);
        FVertBar->setValue(oldV + FLastPos.Y - y);
        // The box moved under the mouse: the remembered point moves with it.
        FLastPos = TPoint(x + FHorzBar->value() - oldH, y + FVertBar->value() - oldV);
    } else if (FDragState >= dsMovingSelection) {
        // While dragging, the selection is limited by the picture size.
        const TSelectionRect s = DraggedSelection(FSel, FDragState, PicturePoint(x, y), FGrab, FAnchor,
                                                  TSize(FGraphicWidth, FGraphicHeight));
        SetSelectionRect(s.Left, s.Top, s.Width, s.Height);
    }
    UpdatePicBoxCursor(x, y);
}

void TPGImage::PicBoxMouseUp(TMouseButton button, int x, int y) {
    if (button != mbLeft || FDragState == dsIdle) return;
    // States ordered after dsPanning are selection drags. Ending one turns the selection on and
    // reports it.
    const bool selectionMade = FDragState > dsPanning;
    delete FAutoScrollTimer;
    FAutoScrollTimer = nullptr;
    FDragState = dsIdle;
    if (selectionMade) {
        SetSelection(true);
        if (OnSelectionMade) OnSelectionMade(this);
    }
    UpdatePicBoxCursor(x, y);
}

void TPGImage::AutoScrollTick() {
    // On each tick the cursor position relative to the client steps each bar toward the side the
    // mouse has left.
    const QPoint pos = FClient->mapFromGlobal(QCursor::pos());
    FHorzBar->setValue(AutoScrollStep(pos.x(), FClient->width(), FHorzBar->value(), FBoxOrigin.X + FBoxSize.cx));
    FVertBar->setValue(AutoScrollStep(pos.y(), FClient->height(), FVertBar->value(), FBoxOrigin.Y + FBoxSize.cy));
}

void TPGImage::UpdatePicBoxCursor(int x, int y) {
    // A forced screen cursor (the hourglass) shows over everything.
    if (GetScreenCursor() != crDefault) return;
    const TRect frame = GetSelectionFrame();
    // The cursor depends on the action mode, whether panning is possible or under way, and where
    // the mouse is relative to the selection and its handles.
    const TPicBoxCursorKind kind = PicBoxCursorKind(FActionMode, Pannable(), FDragState == dsPanning, FSelection,
                                                    frame.Contains(x, y), FSelection ? HandleAt(frame, x, y) : dsIdle);
    QCursor cursor = CursorOfKind(kind, FPicBox->GetCursorId());
    // The user's handler may replace the chosen cursor before it is set.
    if (PicBoxOnSetCursor) PicBoxOnSetCursor(this, cursor);
    FPicBox->setCursor(cursor);
}

// ---- hints -------------------------------------------------------------------------------------

void TPGImage::UpdateHints() {
    // The control shows its hint when its own or its parent's flag is set. The box shows its hint
    // when its own flag is set, or when its parent flag is set and the control shows hints.
    const bool shows = FShowHint || FParentShowHint;
    setToolTip(shows ? QString::fromStdString(FHint) : QString());
    const bool boxShows = FPicBoxShowHint || (FPicBoxParentShowHint && shows);
    FPicBox->setToolTip(boxShows ? QString::fromStdString(FPicBoxHint) : QString());
}

void TPGImage::SetHint(const std::string& value) {
    FHint = value;
    UpdateHints();
}

void TPGImage::SetShowHint(bool value) {
    FShowHint = value;
    UpdateHints();
}

void TPGImage::SetParentShowHint(bool value) {
    FParentShowHint = value;
    UpdateHints();
}

void TPGImage::SetPicBoxHint(const std::string& value) {
    FPicBoxHint = value;
    UpdateHints();
}

void TPGImage::SetPicBoxShowHint(bool value) {
    FPicBoxShowHint = value;
    UpdateHints();
}

void TPGImage::SetPicBoxParentShowHint(bool value) {
    FPicBoxParentShowHint = value;
    UpdateHints();
}

// ---- property setters ----------------------------------------------------------------------------

void TPGImage::SetActionMode(TActionMode value) {
    if (ChangeField(FActionMode, value)) Invalidate();
}

void TPGImage::SetAllow24BitStretch(bool value) {
    // Options that change how the display copy is made go through PixelGraphicChanged, which marks
    // the copy stale.
    if (ChangeField(FAllow24BitStretch, value)) PixelGraphicChanged();
}

void TPGImage::SetAutoSize(bool value) {
    FAutoSize = value;
    // Auto size fixes the policy, so layouts take sizeHint as the size.
    setSizePolicy(value ? QSizePolicy::Fixed : QSizePolicy::Expanding,
                  value ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    updateGeometry();
    PixelGraphicChanged();
}

void TPGImage::SetAutoSizeMaxHeight(int value) {
    // The limits only take effect while auto size is on.
    if (ChangeField(FAutoSizeMax.cy, value) && FAutoSize) PixelGraphicChanged();
}

void TPGImage::SetAutoSizeMaxWidth(int value) {
    if (ChangeField(FAutoSizeMax.cx, value) && FAutoSize) PixelGraphicChanged();
}

void TPGImage::SetAutoSizeMinHeight(int value) {
    if (ChangeField(FAutoSizeMin.cy, value) && FAutoSize) PixelGraphicChanged();
}

void TPGImage::SetAutoSizeMinWidth(int value) {
    if (ChangeField(FAutoSizeMin.cx, value) && FAutoSize) PixelGraphicChanged();
}

void TPGImage::SetCenter(bool value) {
    if (ChangeField(FCenter, value)) Rearrange(true);
}

void TPGImage::SetDither(bool value) {
    if (ChangeField(FDither, value)) PixelGraphicChanged();
}

void TPGImage::SetDitherErrorLimit(uint8_t value) {
    // The dither tuning only triggers a rebuild while dithering is on.
    if (ChangeField(FDitherErrorLimit, value) && FDither) PixelGraphicChanged();
}

void TPGImage::SetDitherErrorLimitAuto(bool value) {
    if (ChangeField(FDitherErrorLimitAuto, value) && FDither) PixelGraphicChanged();
}

void TPGImage::SetDitherErrorLimitSoft(bool value) {
    if (ChangeField(FDitherErrorLimitSoft, value) && FDither) PixelGraphicChanged();
}

void TPGImage::SetFlipHorizontal(bool value) {
    if (ChangeField(FFlipHorizontal, value)) Invalidate();
}

void TPGImage::SetFlipVertical(bool value) {
    if (ChangeField(FFlipVertical, value)) Invalidate();
}

void TPGImage::SetPalette8BitSys24BitGraphic(TPalette8BitSys24BitGraphic value) {
    // Out-of-range values are clamped to the enum's ends before comparing.
    value = std::clamp(value, pBlackWhite, pOptimized252Sys16);
    if (ChangeField(FPalette8BitSys24BitGraphic, value)) PixelGraphicChanged();
}

void TPGImage::SetPalette8BitSys8BitGraphic(TPalette8BitSys8BitGraphic value) {
    value = std::clamp(value, pBlackWhite, pSource);
    if (ChangeField(FPalette8BitSys8BitGraphic, value)) PixelGraphicChanged();
}

// The colour is stored without a repaint and shows at the next paint of an empty box.
void TPGImage::SetPicBoxFrameColor(TColor value) { FPicBoxFrameColor = value; }

void TPGImage::SetRGBWeighting(bool value) {
    if (ChangeField(FRGBWeighting, value)) PixelGraphicChanged();
}

void TPGImage::SetStretch(TStretch value) {
    if (ChangeField(FStretch, value)) Rearrange(true);
}

void TPGImage::SetStretchMode(TStretchMode value) {
    if (ChangeField(FStretchMode, value)) PixelGraphicChanged();
}

void TPGImage::SetTiling(TTiling value) {
    if (ChangeField(FTiling, value)) Invalidate();
}

void TPGImage::SetUseThread(bool value) {
    // The running build is stopped and the copy rebuilt in the new mode, since Threaded() also
    // decides keep-old behaviour.
    if (!ChangeField(FUseThread, value)) return;
    StopThread();
    FPaintStale = true;
    Invalidate();
}

void TPGImage::SetZoomFactor(long double value) {
    // Rearrange recomputes the zoom and reports a change through OnZoomFactorChange.
    if (ChangeField(FZoomFactor, value)) Rearrange(true);
}
