// Docks, toolbars, their floating windows, dragging and resizing.
#include <QApplication>
#include <QChildEvent>
#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QToolTip>
#include <QWindow>

#include "menus97/MenuBar97.h"
#include "menus97/TB97.h"
#include "platform/DrawText.h"
#include "platform/Exception.h"
#include "platform/Paint.h"

namespace {

// Chooses how floating windows are moved and resized. `TB97CompositorMoves` reads it on every
// call, so a change through `TB97SetMover` affects all toolbars from their next drag, resize or
// on-screen check.
TB97Mover gMover = TB97Mover::FromPlatform;

// The drag data of the drop route: this process and the toolbar, then the
// grab point.
const char* const kDragMimeType = "application/x-glimworks-toolbar97";
// The process id and the toolbar's address in hex, separated by one space. `ReadDragData` compares
// the first two fields of the drop data with this, so data from another process or another toolbar
// never matches.
QByteArray ToolbarId(const TToolbar97* t) {
    return QByteArray::number(QCoreApplication::applicationPid()) + ' ' +
           QByteArray::number(reinterpret_cast<quintptr>(t), 16);
}

// `TRect` keeps exclusive far edges (right = left + width), unlike `QRect::right()`. For example,
// `QRect(10, 20, 30, 40)` becomes `TRect(10, 20, 40, 60)`, and `ToQ` turns it back into the same
// `QRect`.
QRect ToQ(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }
TRect FromQ(const QRect& r) { return TRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()); }

// The frame and caption a floating window adds round the toolbar.
TSize FloatFrame() { return TSize(2 * TB97FrameWidth(), 2 * TB97FrameWidth() + TB97CaptionHeight()); }

// Uses the screen under the point, falling back to the primary screen. With no screen at all it
// returns a huge rectangle, so the clamping in `DragMove` then constrains nothing.
QRect AvailableArea(QPoint near) {
    QScreen* s = QGuiApplication::screenAt(near);
    if (!s) s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1 << 20, 1 << 20);
}

// The outline shown while dragging or resizing: a frameless window that
// takes no input, its inside cut away, filled with a half-tone pattern.
class TDragOutline : public QWidget {
public:
    // A tooltip-type, frameless, input-transparent, unfocusable top-level kept on top. It shows
    // above every window but never takes a click, key or focus away from the drag loop that owns
    // it.
    TDragOutline()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                               Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Returns early when nothing changed and the outline is already shown, so repeated moves to
    // the same place cost nothing. The mask keeps only a ring as wide as the thickness: for 100x40
    // with thickness 3, the 94x34 hole at (3, 3) is cut away.
    void SetRect(const QRect& r, int thickness) {
        if (r == geometry() && thickness == FThickness && isVisible()) return;
        FThickness = thickness;
        setGeometry(r);
        setMask(QRegion(0, 0, r.width(), r.height()) -
                QRegion(thickness, thickness, r.width() - 2 * thickness, r.height() - 2 * thickness));
        if (!isVisible()) show();
        update();
    }

protected:
    // Builds an 8x8 checkerboard (white where x + y is odd, black elsewhere) and tiles it over the
    // whole widget. Only the ring left by the mask in `SetRect` is seen.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QImage halftone(8, 8, QImage::Format_RGB32);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) halftone.setPixel(x, y, ((x + y) & 1) ? 0xFFFFFFu : 0xFF000000u);
        p.fillRect(rect(), QBrush(halftone));
    }

private:
    // Read only by `SetRect` to decide whether a call with the same rectangle may be skipped.
    int FThickness = 1;
};

}  // namespace

// All frame sizes in this file follow the current style's MDI subwindow frame width, so they
// change with the style.
int TB97FrameWidth() { return QApplication::style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth); }

// The caption of a floating toolbar uses the style's title-bar height for a tool window, which may
// be smaller than a normal window's.
int TB97CaptionHeight() {
    QStyleOptionTitleBar option;
    option.titleBarFlags = Qt::Tool;
    return QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight, &option);
}

// Uses the title-bar height of a normal window, so a caption button matches a regular title bar's
// height rather than the tool caption's.
int TB97CaptionButtonWidth() {
    QStyleOptionTitleBar option;
    option.titleBarFlags = Qt::Window;
    return QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight, &option);
}

// Takes effect at the next query. A drag or resize already running keeps the branches it chose
// when it began.
void TB97SetMover(TB97Mover value) { gMover = value; }

// An explicit choice wins. With `FromPlatform`, a platform plugin whose name begins with "wayland"
// means the compositor moves and resizes the floating windows, and this code does not position
// them.
bool TB97CompositorMoves() {
    if (gMover != TB97Mover::FromPlatform) return gMover == TB97Mover::Compositor;
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// ---- TDock97 ------------------------------------------------------------------------

TDock97::TDock97(QWidget* parent, TDockPosition position) : QWidget(parent) {
    // A dock may not sit inside a toolbar or another dock, and its parent must be a top-level
    // window. The parent becomes `FForm`, whose resize events the filter below watches. The final
    // arrange gives an empty dock its first thickness and places it among the form's docks.
    if (qobject_cast<TToolbar97*>(parent) || qobject_cast<TDock97*>(parent))
        throw EInvalidOperation(kTB97DockInsideDock);
    if (!parent || !parent->isWindow()) throw EInvalidOperation(kTB97DockOwnedByForm);
    FForm = parent;
    FPosition = position;
    setAttribute(Qt::WA_OpaquePaintEvent);
    parent->installEventFilter(this);
    ArrangeToolbars();
}

// Set first, so `ArrangeToolbars`, the deferred rearrange on child removal and the hide guard in
// `setVisible` all stand down while children are torn down.
TDock97::~TDock97() {
    FDestroying = true;
    if (FForm) FForm->removeEventFilter(this);
}

// Hiding is refused while the form is shown. A dock may be hidden only while its form is hidden,
// the dock is being destroyed, or it has no form.
void TDock97::setVisible(bool visible) {
    if (!visible && !FDestroying && FForm && !FForm->isHidden()) throw EInvalidOperation(kTB97CannotHideDock);
    QWidget::setVisible(visible);
}

// Without a popup menu of its own, the event goes to the base class, which lets it propagate to
// the parent.
void TDock97::contextMenuEvent(QContextMenuEvent* event) {
    if (!FPopupMenu) return QWidget::contextMenuEvent(event);
    FPopupMenu->Popup(event->globalPos().x(), event->globalPos().y());
}

// Once toolbars are docked, their rows and positions depend on the orientation, so the position is
// fixed until the dock is empty.
void TDock97::SetPosition(TDockPosition value) {
    if (value == FPosition) return;
    if (!Toolbars().empty()) throw EInvalidOperation(kTB97CannotChangePosition);
    FPosition = value;
    ArrangeToolbars();
}

// Whether dragging is allowed changes the toolbars' margins (see `TToolbar97::Margins`). Each
// toolbar is re-measured before the dock lays out the new sizes.
void TDock97::SetAllowDrag(bool value) {
    if (!ChangeField(FAllowDrag, value)) return;
    for (TToolbar97* t : Toolbars()) t->Arrange();
    ArrangeToolbars();
}

// Docked toolbars paint the dock's background under themselves, so they are repainted too. The
// cached key-coloured copy is dropped so that `DrawnBackground` rebuilds it from the new image.
void TDock97::SetBackground(const QImage& value) {
    FBackground = value;
    FTransparentBackground = QImage();
    update();
    for (TToolbar97* t : Toolbars()) t->update();
}

// Toggling transparency invalidates the cached copy built by `DrawnBackground`.
void TDock97::SetBackgroundTransparent(bool value) {
    if (!ChangeField(FBackgroundTransparent, value)) return;
    FTransparentBackground = QImage();
    update();
    for (TToolbar97* t : Toolbars()) t->update();
}

// The colour is what the key colour is replaced with in the transparent background, so the cache
// is rebuilt on the next paint.
void TDock97::SetColor(TColor value) {
    if (!ChangeField(FColor, value)) return;
    FTransparentBackground = QImage();
    update();
    for (TToolbar97* t : Toolbars()) t->update();
}

// Bound lines become one-pixel contents margins in `UpdateMargins`, so the toolbars are laid out
// again inside the new margins.
void TDock97::SetBoundLines(TDockBoundLines value) {
    if (!ChangeField(FBoundLines, value)) return;
    ArrangeToolbars();
    update();
}

void TDock97::SetFixAlign(bool value) {
    if (ChangeField(FFixAlign, value)) ArrangeToolbars();
}

void TDock97::SetLimitToOneRow(bool value) {
    if (ChangeField(FLimitToOneRow, value)) ArrangeToolbars();
}

// Calls nest. Only the call that brings the counter back to zero arranges, and a call with the
// counter already at zero does nothing.
void TDock97::EndUpdate() {
    if (FDisableArrange > 0 && --FDisableArrange == 0) ArrangeToolbars();
}

// The children's order is the stored order: a toolbar docked again comes last.
std::vector<TToolbar97*> TDock97::Toolbars() const {
    // Only direct children that are toolbars, in child order. `lower()` in `SetDockedTo` and
    // `DockAt` moves a toolbar to the front of this order.
    std::vector<TToolbar97*> list;
    for (QObject* c : children())
        if (auto* t = qobject_cast<TToolbar97*>(c)) list.push_back(t);
    return list;
}

// The rearrange after a removal is posted through a zero timer, so it runs once the removal has
// finished. Because the timer is bound to `this`, it is dropped if the dock is deleted first.
void TDock97::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    if (event->type() == QEvent::ChildRemoved && !FDestroying)
        QTimer::singleShot(0, this, [this] { ArrangeToolbars(); });
}

// Each side with a bound line gets a one-pixel margin, but only once the dock is at least 2x2 or
// already has a thickness. A dock that has never been sized gets no margins.
void TDock97::UpdateMargins() {
    const bool lines = width() >= 2 && height() >= 2;
    auto line = [&](TDockBoundLine l) { return (lines || FThickness > 0) && (FBoundLines & l) ? 1 : 0; };
    setContentsMargins(line(blLeft), line(blTop), line(blRight), line(blBottom));
}

// Each visible toolbar first arranges itself and reports its length along the dock and its content
// across it. `TB97ArrangeDock` then fills in the same entries with row, position, along and across
// offsets and row thickness. Those are copied back into the toolbars and applied as geometry
// within the contents rectangle.
void TDock97::ArrangeToolbars() {
    if (FDisableArrange > 0 || FDestroying) return;
    UpdateMargins();
    const bool vertical = DockIsVertical(FPosition);
    std::vector<TToolbar97*> bars;
    for (TToolbar97* t : Toolbars())
        if (!t->isHidden()) bars.push_back(t);
    std::vector<TB97DockBar> in;
    for (TToolbar97* t : bars) {
        t->Arrange();
        const TB97ToolbarResult& r = t->LastArrangement();
        TB97DockBar b;
        b.DockRow = t->FDockRow;
        b.DockPos = t->FDockPos;
        b.Length = vertical ? r.Client.cy : r.Client.cx;
        b.Content = vertical ? r.ContentWidth : r.ContentHeight;
        in.push_back(b);
    }
    const QRect cr = contentsRect();
    const int length = vertical ? cr.height() : cr.width();
    // A dock not yet laid out has no length, and a very large one is used instead so the toolbars
    // are not all squeezed into nothing.
    const TB97DockResult res = TB97ArrangeDock(in, length > 0 ? length : (1 << 20), FLimitToOneRow, FFixAlign);
    FRows = res.Rows;
    for (size_t i = 0; i < bars.size(); ++i) {
        TToolbar97* t = bars[i];
        t->FDockRow = in[i].DockRow;
        t->FDockPos = in[i].DockPos;
        const TSize c = t->LastArrangement().Client;
        // While this toolbar's geometry is set, `FArranging` makes its `Arrange` and its
        // child-event handling in `eventFilter` skip, so the dock's placement does not start
        // another layout.
        t->FArranging = true;
        if (vertical) t->setGeometry(cr.left() + in[i].Across, cr.top() + in[i].Along, in[i].Thickness, c.cy);
        else t->setGeometry(cr.left() + in[i].Along, cr.top() + in[i].Across, c.cx, in[i].Thickness);
        t->FArranging = false;
    }
    const QMargins m = contentsMargins();
    // The margins across the dock are added only when there are rows or `FFixAlign` is set.
    // Example: rows 26 high in a horizontal dock with top and bottom lines give 28, while an empty
    // dock without `FFixAlign` collapses to 0.
    const int thickness =
        res.Thickness + (res.Thickness > 0 || FFixAlign ? (vertical ? m.left() + m.right() : m.top() + m.bottom()) : 0);
    // A new thickness moves every dock of the form. A dock still 0x0 with an unchanged thickness
    // is also realigned once, so it gets its first place.
    if (thickness != FThickness) {
        FThickness = thickness;
        RealignDocks(FForm);
        if (OnResize) OnResize(this);
    } else if (FForm && width() == 0 && height() == 0) {
        RealignDocks(FForm);
    }
    update();
}

// Top and bottom docks take the form's full width, stacked in child order: top ones downward from
// the menu bar, bottom ones upward from the form's bottom. Left and right docks fill the height
// between. Example: a 800x600 form, 22-pixel menu bar, 28-pixel top dock and 30-pixel left dock
// give the top dock y = 22 and the left dock (0, 50, 30, 550).
void TDock97::RealignDocks(QWidget* form) {
    if (!form) return;
    std::vector<TDock97*> docks;
    for (QObject* c : form->children())
        if (auto* d = qobject_cast<TDock97*>(c)) docks.push_back(d);
    int top = 0, bottom = form->height();
    // A visible `QMenuBar` or `TCustomMenuBar97` sitting at the form's top edge pushes the top
    // docks down by its height.
    for (QObject* c : form->children())
        if (auto* bar = qobject_cast<QWidget*>(c); bar &&
                                                   (qobject_cast<QMenuBar*>(c) || qobject_cast<TCustomMenuBar97*>(c)) &&
                                                   !bar->isHidden() && bar->y() == 0)
            top = std::max(top, bar->height());  // docks go below the menu bar or its panel
    // Geometry is set only when it differs, so docks already in place get no new move or resize
    // events.
    auto place = [](TDock97* d, int x, int y, int w, int h) {
        if (d->geometry() != QRect(x, y, w, h)) d->setGeometry(x, y, w, h);
    };
    for (TDock97* d : docks)
        if (d->FPosition == dpTop) {
            place(d, 0, top, form->width(), d->FThickness);
            top += d->FThickness;
        }
    for (TDock97* d : docks)
        if (d->FPosition == dpBottom) {
            bottom -= d->FThickness;
            place(d, 0, bottom, form->width(), d->FThickness);  // keeps its far edge
        }
    int left = 0, right = form->width();
    for (TDock97* d : docks)
        if (d->FPosition == dpLeft) {
            place(d, left, top, d->FThickness, bottom - top);
            left += d->FThickness;
        } else if (d->FPosition == dpRight) {
            right -= d->FThickness;
            place(d, right, top, d->FThickness, bottom - top);
        }
}

bool TDock97::eventFilter(QObject* watched, QEvent* event) {
    // The docks are realigned at once. The toolbars are rearranged later, once the docks' new
    // lengths are known, since a shorter dock may wrap toolbars into more rows.
    if (watched == FForm && event->type() == QEvent::Resize) {
        RealignDocks(FForm);
        QTimer::singleShot(0, this, [this] { ArrangeToolbars(); });
    }
    return QWidget::eventFilter(watched, event);
}

// Without transparency or an image, the original is used. Otherwise an RGB32 copy is built once
// and kept until a background, transparency or colour setter clears it.
const QImage& TDock97::DrawnBackground() {
    if (!FBackgroundTransparent || FBackground.isNull()) return FBackground;
    if (FTransparentBackground.isNull()) {
        // The bottom-left pixel's colour becomes the dock's colour.
        FTransparentBackground = FBackground.convertToFormat(QImage::Format_RGB32);
        const QRgb key = FTransparentBackground.pixel(0, FTransparentBackground.height() - 1);
        const QRgb color = ToQColor(FColor).rgb();
        for (int y = 0; y < FTransparentBackground.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(FTransparentBackground.scanLine(y));
            for (int x = 0; x < FTransparentBackground.width(); ++x)
                if (line[x] == key) line[x] = color;
        }
    }
    return FTransparentBackground;
}

// `rect` is in the dock's coordinates and `offset` is the painting widget's place in the dock, so
// `target` lands in the painter's own coordinates. Example: a toolbar at (40, 2) in a dock at (0,
// 22) of the form gets brush origin (-40, -24), lining the tiles up with the form's origin.
void TDock97::PaintBackground(QPainter& p, const QRect& rect, QPoint offset) {
    const QImage& bg = DrawnBackground();
    const QRect target = rect.translated(-offset);
    if (bg.isNull()) {
        p.fillRect(target, ToQColor(FColor));
        return;
    }
    // Tiled from the form's origin so that neighbouring docks continue it.
    const QPoint origin = FForm ? mapTo(FForm.data(), QPoint(0, 0)) : QPoint(0, 0);
    p.save();
    p.setBrushOrigin(-origin - offset);
    p.fillRect(target, QBrush(bg));
    p.restore();
}

void TDock97::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    PaintBackground(p, event->rect(), QPoint(0, 0));
    // Bound lines are drawn only on a dock at least 2x2. Top and left use the shadow colour,
    // bottom and right the highlight, giving a sunken border.
    if (width() < 2 || height() < 2) return;
    const TPen shadow{clBtnShadow}, light{clBtnHighlight};
    if (FBoundLines & blTop) Line(p, shadow, 0, 0, width(), 0);
    if (FBoundLines & blBottom) Line(p, light, 0, height() - 1, width(), height() - 1);
    if (FBoundLines & blLeft) Line(p, shadow, 0, 0, 0, height());
    if (FBoundLines & blRight) Line(p, light, width() - 1, 0, width() - 1, height());
}

// ---- TToolbar97 ---------------------------------------------------------------------

struct TToolbar97::DragState {
    // A fraction, so the grab point keeps its place when the outline changes between docked and
    // floating sizes. For example, a press 30 pixels into a 120-pixel-wide window gives 0.25.
    QPointF Grab;  // relative to the toolbar's size
    QPoint Start;
    // The latest cursor position, replayed by `eventFilter` when Ctrl changes without a mouse
    // move.
    QPoint Last;
    // While held, no dock is looked for: the toolbar can be dropped as floating even over a dock.
    bool Ctrl = false;
    // Outer size of the floating window, frame and caption included.
    QSize FloatSize;
    // The dock the toolbar would join if dropped now, or null to float.
    TDock97* Target = nullptr;
    // In global coordinates. `EndDrag` converts it to the target dock's coordinates.
    QRect Rect;
    std::unique_ptr<TDragOutline> Outline;
    // A press and release without any movement leaves the toolbar where it was.
    bool Moved = false;
};

struct TToolbar97::ResizeState {
    Qt::Edges Edge;
    // The sizes `TB97SizeList` offers along the resized axis, with `Extents` holding each one's
    // width or height for the picking.
    std::vector<TB97SizeChoice> Sizes;
    std::vector<int> Extents;
    // Index into `Sizes`, starting at the size equal to the window's size when the resize began.
    int Current = 0;
    // Which side of the current size's edge the cursor was on (-1 inside,
    // 1 beyond, 0 on it); none before the first move.
    std::optional<int> Side;
    // Window geometry at the press. The opposite edge stays anchored to it.
    QRect Start;
    // The size picked so far, applied by `EndResize`.
    QRect Rect;
    std::unique_ptr<TDragOutline> Outline;
};

TToolbar97::TToolbar97(QWidget* parent) : QWidget(parent) {
    // A toolbar needs a dock or a window as parent. On a window it is moved at once into its own
    // floating window.
    if (!parent) throw EInvalidOperation(kTB97ToolbarOwnedByForm);
    auto* dock = qobject_cast<TDock97*>(parent);
    if (!dock && !parent->isWindow()) throw EInvalidOperation(kTB97ToolbarPlacement);
    FForm = parent->window();
    // The floating window is a child of the form, so it is created and destroyed with the form as
    // well as with the toolbar.
    FFloatParent = new TFloatParent(this, FForm);
    FForm->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { UpdateFloatingVisibility(state); });
    connect(qApp, &QGuiApplication::screenRemoved, this,
            [this] { QTimer::singleShot(0, this, [this] { KeepOnScreen(); }); });
    connect(qApp, &QGuiApplication::screenAdded, this, &TToolbar97::WatchScreen);
    // The timer is restarted by each compositor-driven resize of the floating window, so the size
    // snaps 150 ms after the resizing stops.
    FSnapTimer.setSingleShot(true);
    FSnapTimer.setInterval(150);
    connect(&FSnapTimer, &QTimer::timeout, this, &TToolbar97::SnapToWindowSize);
    for (QScreen* s : QGuiApplication::screens()) WatchScreen(s);
    if (!dock) {
        // Placed on the form: it floats.
        FReparenting = true;
        setParent(FFloatParent);
        FReparenting = false;
    }
    // Visible unless hidden, as every control.
    QWidget::setVisible(true);
    Arrange();
    if (dock) {
        dock->ArrangeToolbars();
        if (dock->OnInsertRemoveBar) dock->OnInsertRemoveBar(dock, true, this);
    } else {
        UpdateFloatingVisibility();
    }
}

TToolbar97::~TToolbar97() {
    // A dock that is itself being destroyed gets no removal notice.
    if (TDock97* dock = GetDockedTo(); dock && !dock->FDestroying && dock->OnInsertRemoveBar)
        dock->OnInsertRemoveBar(dock, false, this);
    // Ends any drag or resize state, destroying its outline window, before the floating window
    // goes.
    FDrag.reset();
    FResize.reset();
    if (FForm) FForm->removeEventFilter(this);
    delete FFloatParent;  // nullptr when the floating window is what deletes us
}

// Null whenever the parent is not a dock, for example while the toolbar sits in its floating
// window.
TDock97* TToolbar97::GetDockedTo() const { return qobject_cast<TDock97*>(parentWidget()); }

void TToolbar97::contextMenuEvent(QContextMenuEvent* event) {
    // Returning to the base class lets the event propagate to the parent.
    if (!FPopupMenu) return QWidget::contextMenuEvent(event);  // the dock's, if any
    FPopupMenu->Popup(event->globalPos().x(), event->globalPos().y());
}

void TToolbar97::SetCaption(const QString& value) {
    FCaption = value;
    setWindowTitle(value);
    // The floating window draws the caption itself, shortened to fit, so it is repainted.
    if (FFloatParent) FFloatParent->update();
}

void TToolbar97::SetCloseButton(bool value) {
    // The close box changes the room `ShownCaption` leaves for the caption.
    if (ChangeField(FCloseButton, value)) FFloatParent->update();
}

void TToolbar97::SetColor(TColor value) {
    if (ChangeField(FColor, value)) update();
}

void TToolbar97::SetDockRow(int value) {
    // The dock may change the row and position again, since `ArrangeToolbars` writes back what
    // `TB97ArrangeDock` decides.
    FDockRow = value;
    if (TDock97* d = GetDockedTo()) d->ArrangeToolbars();
}

void TToolbar97::SetDockPos(int value) {
    FDockPos = value;
    if (TDock97* d = GetDockedTo()) d->ArrangeToolbars();
}

void TToolbar97::SetFloatingRect(const TRect& value) {
    FFloatingRect = value;
    // An empty rectangle is stored but not applied, and a docked toolbar only keeps the value for
    // when it next floats.
    if (IsFloating() && !value.IsEmpty()) {
        FFloatParent->setGeometry(ToQ(value));
        KeepOnScreen();
    }
}

void TToolbar97::SetOrientationPair(QWidget* horizontal, QWidget* vertical) {
    // Pairs are appended without a duplicate check. `Arrange` shows the horizontal widget except
    // in a vertical dock, where the vertical one shows.
    FPairs.emplace_back(horizontal, vertical);
    Arrange();
}

void TToolbar97::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    // Each new widget child is recorded once, in arrival order (the layout order), and watched so
    // its show, hide and resize events trigger relayout.
    if (event->type() == QEvent::ChildAdded && event->child()->isWidgetType()) {
        auto* w = static_cast<QWidget*>(event->child());
        if (std::find(FOrder.begin(), FOrder.end(), w) == FOrder.end()) {
            FOrder.emplace_back(w);
            w->installEventFilter(this);
        }
        // Deferred so the child is fully constructed. Controls whose visibility was never set
        // explicitly are shown, matching the rule that controls are visible unless hidden.
        QTimer::singleShot(0, this, [this] {
            // Controls are visible unless hidden.
            for (QWidget* c : Controls())
                if (!c->testAttribute(Qt::WA_WState_ExplicitShowHide)) c->show();
            Arrange();
            if (TDock97* d = GetDockedTo()) d->ArrangeToolbars();
        });
    } else if (event->type() == QEvent::ChildRemoved) {
        // Also drops entries whose widgets no longer exist.
        FOrder.erase(std::remove_if(FOrder.begin(), FOrder.end(),
                                    [&](const QPointer<QWidget>& w) { return !w || w == event->child(); }),
                     FOrder.end());
    }
}

std::vector<QWidget*> TToolbar97::Controls() const {
    // Recorded order, keeping only widgets that still exist and are still children of this
    // toolbar. `Items` relies on this order.
    std::vector<QWidget*> list;
    for (const QPointer<QWidget>& w : FOrder)
        if (w && w->parentWidget() == this) list.push_back(w);
    return list;
}

TB97Margins TToolbar97::Margins(bool floating, TDock97* dock) const {
    // The second flag is set when the toolbar floats or its dock allows dragging.
    return TB97ToolbarMargins(floating, floating || (dock && dock->GetAllowDrag()));
}

std::vector<TB97Item> TToolbar97::Items() const {
    // One item per control, index for index with `Controls()`, which `Arrange` relies on to apply
    // each item's bounds to the matching widget. Sizes are the widgets' current sizes.
    std::vector<TB97Item> items;
    for (QWidget* w : Controls()) {
        TB97Item it;
        if (auto* sep = qobject_cast<TToolbarSep97*>(w)) {
            it.Separator = true;
            it.SizeHorz = sep->GetSizeHorz();
            it.SizeVert = sep->GetSizeVert();
        }
        it.Visible = !w->isHidden();
        it.Width = w->width();
        it.Height = w->height();
        items.push_back(it);
    }
    return items;
}

void TToolbar97::Arrange() {
    // Re-entry is refused, since setting the controls' geometry below raises events that would
    // otherwise arrange again.
    if (FDisableArrange > 0 || FArranging) return;
    FArranging = true;
    TDock97* dock = GetDockedTo();
    const bool floating = dock == nullptr;
    const bool vertical = dock && DockIsVertical(dock->GetPosition());
    // Pairs are switched before measuring, so only the widget that fits the orientation counts.
    for (auto& [h, v] : FPairs) {
        if (h) h->setHidden(vertical);
        if (v) v->setHidden(!vertical);
    }
    std::vector<QWidget*> controls = Controls();
    std::vector<TB97Item> items = Items();
    int rowSize = 0;
    // When docked, each row is as thick as the largest visible control across the dock, at least
    // `kTB97MinContent`, plus `kTB97RowExtra`. Floating passes 0 and is limited by
    // `FFloatingWidth`, while docked length is unlimited.
    if (dock) {
        for (const TB97Item& it : items)
            if (it.Visible && !it.Separator) rowSize = std::max(rowSize, vertical ? it.Width : it.Height);
        rowSize = std::max(rowSize, kTB97MinContent) + kTB97RowExtra;
    }
    FLast = TB97ArrangeToolbar(items, vertical, floating, Margins(floating, dock),
                               floating ? FFloatingWidth : kTB97Unlimited, rowSize);
    for (size_t i = 0; i < controls.size(); ++i)
        if (items[i].Visible) controls[i]->setGeometry(ToQ(items[i].Bounds));
    // The toolbar sits inside the frame below the caption, and the floating window is the client
    // plus `FloatFrame`. Example: frame width 3 and caption 16 put a 100x24 client at (3, 19) in a
    // 106x46 window. `FFloatingRect` keeps its corner and takes the new size.
    if (floating && FFloatParent) {
        resize(FLast.Client.cx, FLast.Client.cy);
        move(TB97FrameWidth(), TB97FrameWidth() + TB97CaptionHeight());
        const QSize outer(FLast.Client.cx + FloatFrame().cx, FLast.Client.cy + FloatFrame().cy);
        if (FFloatParent->size() != outer) FFloatParent->resize(outer);
        if (!FFloatingRect.IsEmpty())
            FFloatingRect = TRect(FFloatingRect.Left, FFloatingRect.Top, FFloatingRect.Left + outer.width(),
                                  FFloatingRect.Top + outer.height());
    }
    FArranging = false;
    update();
}

void TToolbar97::setVisible(bool visible) {
    // Visibility changes from reparenting pass straight through. Only others record the user's
    // choice.
    if (FReparenting) return QWidget::setVisible(visible);
    FHiddenByUser = !visible;
    QWidget::setVisible(visible);
    if (IsFloating()) UpdateFloatingVisibility();
    else if (TDock97* d = GetDockedTo()) d->ArrangeToolbars();
}

void TToolbar97::SetHideWhenInactive(bool value) {
    if (ChangeField(FHideWhenInactive, value)) UpdateFloatingVisibility();
}

void TToolbar97::UpdateFloatingVisibility() { UpdateFloatingVisibility(QGuiApplication::applicationState()); }

// A floating toolbar shows while its form is shown and not minimised and
// (unless it stays) the application is active.
void TToolbar97::UpdateFloatingVisibility(Qt::ApplicationState state) {
    // Applies only while floating with a live form and floating window.
    if (!IsFloating() || !FForm || !FFloatParent) return;
    const bool active = state == Qt::ApplicationActive || !FHideWhenInactive;
    // Example: with `FHideWhenInactive` set, switching to another application hides the floating
    // window even though the user never hid the toolbar.
    const bool show = !FHiddenByUser && FForm->isVisible() && !FForm->isMinimized() && active;
    // A window manager minimises the floating window with its form; shown
    // again still minimised, it would take the form back down with it.
    if (show && FFloatParent->isMinimized())
        FFloatParent->setWindowState(FFloatParent->windowState() & ~Qt::WindowMinimized);
    if (show != FFloatParent->isVisible()) FFloatParent->setVisible(show);
}

void TToolbar97::KeepOnScreen() {
    // Skipped where the compositor places windows. Otherwise the window is checked against all
    // screens' work areas, and only moved and stored if `TB97KeepOnScreen` returns another
    // rectangle.
    if (!IsFloating() || TB97CompositorMoves() || !FFloatParent) return;
    std::vector<TRect> areas;
    for (QScreen* s : QGuiApplication::screens()) areas.push_back(FromQ(s->availableGeometry()));
    const TRect r = FromQ(FFloatParent->geometry());
    const TRect to = TB97KeepOnScreen(r, areas);
    if (to == r) return;
    FFloatParent->move(to.Left, to.Top);
    FFloatingRect = to;
}

// A screen that goes or changes its work area may leave a floating window
// off the screens; checked once the windows have settled.
void TToolbar97::WatchScreen(QScreen* screen) {
    connect(screen, &QScreen::availableGeometryChanged, this,
            [this] { QTimer::singleShot(0, this, [this] { KeepOnScreen(); }); });
}

void TToolbar97::SetDockedTo(TDock97* value) {
    TDock97* old = GetDockedTo();
    // Null with a parent other than the floating window is not treated as already floating, so it
    // goes through the full reparent below.
    const bool wasFloating = old == nullptr && parentWidget() == FFloatParent;
    // Asking for the current dock only rearranges it, and asking to float while already floating
    // does nothing.
    if (value == old && (value || wasFloating)) {
        if (value) value->ArrangeToolbars();
        return;
    }
    // A vertical dock is silently refused when left and right docking is off.
    if (value && !FCanDockLeftRight && DockIsVertical(value->GetPosition())) return;
    if (OnDockChanging) OnDockChanging(this);
    // Saved first, because `setParent` hides the widget and the reparent would otherwise lose
    // whether the user wanted it shown.
    const bool hidden = FHiddenByUser;
    if (OnRecreating) OnRecreating(this);
    FReparenting = true;
    if (value) {
        setParent(value);
        // Moves it to the front of the dock's child order, used by `DockAt` so a dropped toolbar
        // goes where it was dropped.
        if (FFirstWhenDocked) lower();
        FFloatParent->hide();
    } else {
        // The first time it floats without a stored rectangle, the window starts where the toolbar
        // is on screen, enlarged by the frame and caption.
        if (FFloatingRect.IsEmpty()) {
            const QPoint at = mapToGlobal(QPoint(0, 0));
            FFloatingRect =
                TRect(at.x(), at.y(), at.x() + width() + FloatFrame().cx, at.y() + height() + FloatFrame().cy);
        }
        setParent(FFloatParent);
        if (!TB97CompositorMoves()) FFloatParent->move(FFloatingRect.Left, FFloatingRect.Top);
    }
    if (!hidden) QWidget::setVisible(true);
    FReparenting = false;
    if (OnRecreated) OnRecreated(this);
    // The new parent is arranged before the old dock. Notices go to the new dock, then the old,
    // then `OnDockChanged`.
    Arrange();
    if (value) {
        value->ArrangeToolbars();
        if (value->OnInsertRemoveBar) value->OnInsertRemoveBar(value, true, this);
    } else {
        UpdateFloatingVisibility();
        KeepOnScreen();
    }
    if (old) {
        old->ArrangeToolbars();
        if (old->OnInsertRemoveBar) old->OnInsertRemoveBar(old, false, this);
    }
    if (OnDockChanged) OnDockChanged(this);
}

void TToolbar97::ToggleDocking() {
    // Floating goes back to the default dock at the start of row 0, and does nothing without one.
    // Docked floats at the stored floating rectangle.
    if (IsFloating()) {
        if (!FDefaultDock) return;
        FDockRow = 0;
        FDockPos = -8;  // first in the row
        SetDockedTo(FDefaultDock);
    } else {
        SetDockedTo(nullptr);
    }
}

void TToolbar97::CloseFloating() {
    // Hidden as if by the user, so it stays hidden until shown again, and then `OnClose` runs.
    setVisible(false);
    if (OnClose) OnClose(this);
}

void TToolbar97::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    TDock97* dock = GetDockedTo();
    // Floating toolbars draw a two-line groove (shadow, then highlight) across their width, just
    // above each separator position the arrangement reported.
    if (!dock) {
        p.fillRect(event->rect(), ToQColor(FColor));
        const TPen shadow{clBtnShadow}, light{clBtnHighlight};
        for (int y : FLast.SeparatorLines) {
            // In the middle of the gap before the line.
            Line(p, shadow, 0, y - 3, width(), y - 3);
            Line(p, light, 0, y - 2, width(), y - 2);
        }
        return;
    }
    // Docked toolbars continue the dock's tiled image where there is one, followed by a raised
    // inner edge.
    if (dock->GetBackground().isNull()) p.fillRect(event->rect(), ToQColor(FColor));
    else dock->PaintBackground(p, event->rect().translated(pos()), pos());
    TRect r = TRect(0, 0, width(), height());
    DrawEdge(p, r, BDR_RAISEDINNER, BF_RECT);
    if (!dock->GetAllowDrag()) return;
    const bool vertical = DockIsVertical(dock->GetPosition());
    // Two grip bars, three pixels thick, starting at offsets 4 and 7 along the dock's direction.
    // Each gets a highlight dot at its far end.
    for (int bar = 0; bar < 2; ++bar) {
        const int a = 4 + 3 * bar;
        TRect g = vertical ? TRect(2, a, width() - 2, a + 3) : TRect(a, 2, a + 3, height() - 2);
        DrawEdge(p, g, BDR_RAISEDINNER, BF_RECT);
        if (vertical) p.fillRect(QRect(width() - 3, a, 1, 1), ToQColor(clBtnHighlight));
        else p.fillRect(QRect(a, height() - 3, 1, 1), ToQColor(clBtnHighlight));
    }
}

// ---- dragging ------------------------------------------------------------------------

void TToolbar97::mousePressEvent(QMouseEvent* event) {
    // A press during a drag or resize belongs to that loop. Left presses on a toolbar in a dock
    // that forbids dragging are dropped.
    if (FDrag || FResize) return;
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    TDock97* dock = GetDockedTo();
    if (dock && !dock->GetAllowDrag()) return;
    // Only the press point is kept. `mouseMoveEvent` starts the drag-and-drop once the cursor has
    // moved far enough.
    if (!dock && TB97CompositorMoves()) {
        // The compositor moves the window by its caption; a drag from the
        // body docks the toolbar again when dropped onto the form.
        FDockDragFrom = event->position().toPoint();
        return;
    }
    BeginDrag(event->globalPosition().toPoint());
}

// Records the grab point as a fraction, the Ctrl state and the floating size. It then shows the
// outline, grabs the mouse and filters all application events, and `eventFilter` runs the loop
// from there.
void TToolbar97::BeginDrag(QPoint globalPos) {
    auto d = std::make_unique<DragState>();
    const QPoint local = mapFromGlobal(globalPos);
    const bool floating = IsFloating();
    const QSize outer = floating ? FFloatParent->size() : size();
    const QPoint origin = floating ? FFloatParent->mapToGlobal(QPoint(0, 0)) : mapToGlobal(QPoint(0, 0));
    const QPoint rel = globalPos - origin;
    (void)local;
    // A zero-size window gives a grab fraction of 0 instead of dividing by zero.
    d->Grab = QPointF(outer.width() > 0 ? double(rel.x()) / outer.width() : 0,
                      outer.height() > 0 ? double(rel.y()) / outer.height() : 0);
    d->Start = d->Last = globalPos;
    d->Ctrl = QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
    // The floating size: as it was, or the single-line arrangement.
    if (floating || !FFloatingRect.IsEmpty()) {
        d->FloatSize = floating ? FFloatParent->size() : QSize(FFloatingRect.Width(), FFloatingRect.Height());
    } else {
        std::vector<TB97Item> items = Items();
        const TB97ToolbarResult r = TB97ArrangeToolbar(items, false, true, Margins(true, nullptr), FFloatingWidth, 0);
        d->FloatSize = QSize(r.Client.cx + FloatFrame().cx, r.Client.cy + FloatFrame().cy);
    }
    d->Outline = std::make_unique<TDragOutline>();
    QToolTip::hideText();
    FDrag = std::move(d);
    grabMouse();
    qApp->installEventFilter(this);
    // Places the outline at once, before any movement.
    DragMove(globalPos);
}

void TToolbar97::DragMove(QPoint globalPos) {
    DragState& d = *FDrag;
    d.Last = globalPos;
    if (globalPos != d.Start) d.Moved = true;
    // Holding Ctrl skips the dock search, so the outline always shows the floating shape.
    d.Target = d.Ctrl ? nullptr
                      : FindDock(
                            globalPos, d.Grab, [](TDock97* dk) { return dk->mapToGlobal(QPoint(0, 0)); }, d.Rect);
    int thickness = 1;
    if (!d.Target) {
        // Kept on the work area.
        const QRect area = AvailableArea(globalPos);
        const QPoint p(std::clamp(globalPos.x(), area.left(), area.right()),
                       std::clamp(globalPos.y(), area.top(), area.bottom()));
        d.Rect = QRect(p - QPoint(int(d.Grab.x() * d.FloatSize.width()), int(d.Grab.y() * d.FloatSize.height())),
                       d.FloatSize);
        const QRect inner =
            area.adjusted(TB97FrameWidth() + 4, TB97FrameWidth() + 4, -TB97FrameWidth() - 4, -TB97FrameWidth() - 4);
        if (d.Rect.right() < inner.left()) d.Rect.moveRight(inner.left());
        if (d.Rect.left() > inner.right()) d.Rect.moveLeft(inner.right());
        if (d.Rect.bottom() < inner.top()) d.Rect.moveBottom(inner.top());
        if (d.Rect.top() > inner.bottom()) d.Rect.moveTop(inner.bottom());
        thickness = TB97FrameWidth();
    }
    // Docked outlines are one pixel thick and floating ones frame-thick. No outline is shown where
    // the compositor places windows.
    if (d.Outline && !TB97CompositorMoves()) d.Outline->SetRect(d.Rect, thickness);
}

// Tries horizontal docks, then (if allowed) vertical ones, in the form's child order. For each, it
// measures the toolbar in that orientation and places it by the grab fraction, returning the first
// dock `TB97DockAccepts`. `origin` must give the dock's corner in the same coordinates as
// `cursor`: global for the drag loop, form for drops.
TDock97* TToolbar97::FindDock(QPoint cursor, QPointF grab, const std::function<QPoint(TDock97*)>& origin,
                              QRect& rect) const {
    if (!FForm) return nullptr;
    std::vector<TDock97*> docks;
    for (QObject* c : FForm->children())
        if (auto* dk = qobject_cast<TDock97*>(c)) docks.push_back(dk);
    for (int pass = 0; pass < 2; ++pass) {
        const bool vertical = pass == 1;
        if (vertical && !FCanDockLeftRight) break;
        for (TDock97* dk : docks) {
            if (DockIsVertical(dk->GetPosition()) != vertical) continue;
            std::vector<TB97Item> items = Items();
            const TB97ToolbarResult r =
                TB97ArrangeToolbar(items, vertical, false, Margins(false, dk), kTB97Unlimited, 0);
            const QSize size(r.Client.cx, r.Client.cy);
            const QRect drag(cursor - QPoint(int(grab.x() * size.width()), int(grab.y() * size.height())), size);
            const QPoint o = origin(dk);
            const TRect dockRect(o.x(), o.y(), o.x() + dk->width(), o.y() + dk->height());
            if (TB97DockAccepts(dockRect, dk->GetPosition(), TPoint(cursor.x(), cursor.y()), FromQ(drag), grab.x(),
                                grab.y())) {
                rect = drag;
                return dk;
            }
        }
    }
    return nullptr;
}

void TToolbar97::DockAt(TDock97* dock, const QRect& rect) {
    const bool vertical = DockIsVertical(dock->GetPosition());
    // The rectangle arrives in the dock's coordinates and is shifted into its contents rectangle,
    // where rows and positions are counted.
    const QRect r = rect.translated(-dock->contentsRect().topLeft());
    const int across = vertical ? r.center().x() : r.center().y();
    // The centre across the dock picks the row. When a new row is inserted there, every other
    // toolbar at or below that row moves down one.
    const TB97RowHit hit = TB97FindRow(dock->RowSizes(), across);
    if (hit.Insert)
        for (TToolbar97* t : dock->Toolbars())
            if (t != this && t->FDockRow >= hit.Row) ++t->FDockRow;
    FDockRow = hit.Row;
    // Position along the dock is the dropped start, never below 0.
    FDockPos = std::max(0, vertical ? r.top() : r.left());
    // First in the stored order: at a place another toolbar has (the start
    // of a row, say) the dropped one goes where it was dropped.
    if (GetDockedTo() == dock) lower();
    FFirstWhenDocked = true;
    SetDockedTo(dock);
    FFirstWhenDocked = false;
    // Arranged again, since a same-dock move skipped the reparent path.
    dock->ArrangeToolbars();
}

TDock97* TToolbar97::DragTarget() const { return FDrag ? FDrag->Target : nullptr; }
QRect TToolbar97::DragRect() const { return FDrag ? FDrag->Rect : QRect(); }

void TToolbar97::EndDrag(bool accept) {
    if (!FDrag) return;
    // The state is taken out first, so anything running during the cleanup sees no drag in
    // progress.
    std::unique_ptr<DragState> d = std::move(FDrag);
    qApp->removeEventFilter(this);
    releaseMouse();
    d->Outline.reset();
    // A cancel, or a click with no movement, changes nothing.
    if (!accept || !d->Moved) return;
    if (TDock97* dock = d->Target) {
        // The global outline is converted to the target dock's coordinates.
        DockAt(dock, d->Rect.translated(-dock->mapToGlobal(QPoint(0, 0))));
    } else {
        FFloatingRect = FromQ(d->Rect);
        // An already floating toolbar is only moved, and a docked one floats at the stored
        // rectangle.
        if (IsFloating()) FFloatParent->move(d->Rect.topLeft());
        else SetDockedTo(nullptr);
        KeepOnScreen();
    }
}

// ---- docking by drag and drop ---------------------------------------------------------

QMimeData* TToolbar97::MakeDragData(QPointF grab) const {
    // Four space-separated fields: the two parts of `ToolbarId`, then the grab fractions written
    // with 17 significant digits so they read back unchanged.
    auto* data = new QMimeData;
    data->setData(kDragMimeType, ToolbarId(this) + ' ' + QByteArray::number(grab.x(), 'g', 17) + ' ' +
                                     QByteArray::number(grab.y(), 'g', 17));
    return data;
}

bool TToolbar97::ReadDragData(const QMimeData* data, QPointF* grab) const {
    // Accepts only data with exactly four fields, whose id is this toolbar's and whose fractions
    // both parse and lie in [0, 1].
    if (!data || !data->hasFormat(kDragMimeType)) return false;
    const QList<QByteArray> parts = data->data(kDragMimeType).split(' ');
    if (parts.size() != 4 || parts[0] + ' ' + parts[1] != ToolbarId(this)) return false;
    bool okX = false, okY = false;
    const double x = parts[2].toDouble(&okX), y = parts[3].toDouble(&okY);
    if (!okX || !okY || !(x >= 0 && x <= 1 && y >= 0 && y <= 1)) return false;
    if (grab) *grab = QPointF(x, y);
    return true;
}

void TToolbar97::StartDockDrag(QPoint pos) {
    // Only a floating toolbar with a form, and not while its own drag-and-drop runs.
    if (!IsFloating() || !FFloatParent || !FForm || FDockDragging) return;
    const QPoint at = mapTo(FFloatParent, pos);
    const QSize outer = FFloatParent->size();
    // The press point as a fraction of the floating window, clamped to [0, 1] so `ReadDragData`
    // accepts it.
    const QPointF grab(outer.width() > 0 ? std::clamp(double(at.x()) / outer.width(), 0.0, 1.0) : 0,
                       outer.height() > 0 ? std::clamp(double(at.y()) / outer.height(), 0.0, 1.0) : 0);
    auto* drag = new QDrag(this);  // Qt deletes it when it has ended
    drag->setMimeData(MakeDragData(grab));
    drag->setPixmap(FFloatParent->grab());
    drag->setHotSpot(at);
    QPointer<QWidget> form = FForm;
    // The form is made to accept drops for the length of the drag, and its setting is restored
    // afterwards even if the toolbar has gone.
    const bool acceptedDrops = form->acceptDrops();
    form->setAcceptDrops(true);
    // Seen at every widget of the form, so that one taking drops of its own
    // does not stop the toolbar.
    qApp->installEventFilter(this);
    FDockDragging = true;
    QPointer<TToolbar97> self = this;
    // Blocks until the drag ends. The toolbar may be destroyed meanwhile, which `self` detects.
    drag->exec(Qt::MoveAction);
    if (form) form->setAcceptDrops(acceptedDrops);
    if (!self) return;
    qApp->removeEventFilter(this);
    FDockDragging = false;
    // Docked once the drag has ended: the floating window is its source.
    if (TDock97* dock = FDropDock) {
        FDropDock = nullptr;
        DockAt(dock, FDropRect);
    }
}

// Handles drag-enter, drag-move and drop events carrying this toolbar's data aimed at the form or
// any widget in it. Returning true consumes the event, so the receiving widget's own drop handling
// never sees it.
bool TToolbar97::HandleDropEvent(QWidget* receiver, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    auto* e = static_cast<QDropEvent*>(event);
    QPointF grab;
    if (!FForm || !receiver || !ReadDragData(e->mimeData(), &grab)) return false;
    if (receiver != FForm && !FForm->isAncestorOf(receiver)) return false;
    // Move action is requested for every drag event that passes the checks above.
    e->setDropAction(Qt::MoveAction);
    if (type == QEvent::DragEnter) {
        e->accept();  // the moves that follow tell where a drop docks
        return true;
    }
    QWidget* form = FForm;
    const QPoint at = receiver->mapTo(form, e->position().toPoint());
    QRect rect;
    TDock97* dock = nullptr;
    // Only a floating toolbar docks by drop, and Ctrl keeps it floating. Ignoring the event shows
    // the drop as refused there.
    if (IsFloating() && !(e->modifiers() & Qt::ControlModifier))
        dock = FindDock(
            at, grab, [form](TDock97* dk) { return dk->mapTo(form, QPoint(0, 0)); }, rect);
    if (!dock) {
        e->ignore();
        return true;
    }
    e->accept();
    if (type == QEvent::Drop) {
        const QRect inDock = rect.translated(-dock->mapTo(form, QPoint(0, 0)));
        // During this toolbar's own `exec`, the dock and rectangle are stored, and `StartDockDrag`
        // docks after the drag returns. A drop arriving otherwise docks at once.
        if (FDockDragging) {
            FDropDock = dock;
            FDropRect = inDock;
        } else {
            DockAt(dock, inDock);
        }
    }
    return true;
}

// ---- resizing ------------------------------------------------------------------------

void TToolbar97::BeginResize(Qt::Edges edge, QPoint globalPos) {
    // Only a floating toolbar resizes, and never while a drag or resize runs. Left and right edges
    // pick among widths, top and bottom among heights.
    if (!IsFloating() || FDrag || FResize) return;
    auto r = std::make_unique<ResizeState>();
    r->Edge = edge;
    const bool byWidth = edge & (Qt::LeftEdge | Qt::RightEdge);
    r->Sizes = TB97SizeList(Items(), Margins(true, nullptr), FloatFrame(), byWidth);
    if (r->Sizes.empty()) return;
    r->Start = r->Rect = FFloatParent->geometry();
    int best = 0;
    // `Current` becomes the last listed size equal to the window's size, or 0 if none matches.
    for (size_t i = 0; i < r->Sizes.size(); ++i) {
        r->Extents.push_back(byWidth ? r->Sizes[i].Size.cx : r->Sizes[i].Size.cy);
        if (r->Sizes[i].Size == TSize(r->Start.width(), r->Start.height())) best = static_cast<int>(i);
    }
    r->Current = best;
    // The compositor resizes without any state kept here. The timer started from
    // `TFloatParent::resizeEvent` later snaps the result.
    if (TB97CompositorMoves()) {
        // The compositor resizes; the size snaps to the list when it pauses.
        if (QWindow* w = FFloatParent->windowHandle()) w->startSystemResize(edge);
        return;
    }
    r->Outline = std::make_unique<TDragOutline>();
    r->Outline->SetRect(r->Rect, TB97FrameWidth());
    FResize = std::move(r);
    QToolTip::hideText();
    // The floating window grabs the mouse, since the resize began on its frame.
    FFloatParent->grabMouse();
    qApp->installEventFilter(this);
    ResizeMove(globalPos);
}

// Fits a compositor-chosen window size to the nearest offered arrangement. The axis is width if
// the width differs from the arranged one, else height.
void TToolbar97::SnapToWindowSize() {
    if (!IsFloating() || !FFloatParent) return;
    const QSize now = FFloatParent->size();
    const TSize arranged(FLast.Client.cx + FloatFrame().cx, FLast.Client.cy + FloatFrame().cy);
    if (TSize(now.width(), now.height()) == arranged) return;
    const bool byWidth = now.width() != arranged.cx;
    const std::vector<TB97SizeChoice> sizes = TB97SizeList(Items(), Margins(true, nullptr), FloatFrame(), byWidth);
    if (sizes.empty()) return;
    std::vector<int> extents;
    int current = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        extents.push_back(byWidth ? sizes[i].Size.cx : sizes[i].Size.cy);
        // The current index is the listed size equal to the arrangement in force, or 0.
        if (sizes[i].Size == arranged) current = static_cast<int>(i);
    }
    const int pick =
        TB97PickSize(extents, current, byWidth ? now.width() : now.height(), TB97SnapDistance(extents, current));
    FFloatingWidth = sizes[pick].Available;
    // `Arrange` sets `FArranging` while it resizes the window, so that resize does not restart the
    // snap timer.
    Arrange();  // sizes the window to the pick
}

void TToolbar97::ResizeMove(QPoint g) {
    // `distance` is the extent the cursor asks for, measured from the anchored edge. Dragging the
    // left edge with `Start.right()` = 499 to x = 380 gives 120, and the right edge of a window at
    // x = 100 dragged to 260 gives 160.
    ResizeState& r = *FResize;
    int distance;
    if (r.Edge & Qt::LeftEdge) distance = r.Start.right() + 1 - g.x();
    else if (r.Edge & Qt::RightEdge) distance = g.x() - r.Start.left();
    else if (r.Edge & Qt::TopEdge) distance = r.Start.bottom() + 1 - g.y();
    else distance = g.y() - r.Start.top();
    // Snapping to the current size only on the first move and whenever the
    // cursor crosses its edge.
    auto side = [&](int current) { return distance > r.Extents[current] ? 1 : distance < r.Extents[current] ? -1 : 0; };
    // Snapping applies on the first move and whenever the cursor crosses the current size's edge,
    // so small movements near one size do not flick between neighbours.
    const bool snaps = !r.Side || *r.Side != side(r.Current);
    const int snap = snaps ? TB97SnapDistance(r.Extents, r.Current) : 0;
    r.Current = TB97PickSize(r.Extents, r.Current, distance, snap);
    r.Side = side(r.Current);
    const TSize s = r.Sizes[r.Current].Size;
    QRect rect(r.Start.topLeft(), QSize(s.cx, s.cy));
    // Anchored at the opposite edge.
    if (r.Edge & Qt::LeftEdge) rect.moveRight(r.Start.right());
    if (r.Edge & Qt::TopEdge) rect.moveBottom(r.Start.bottom());
    r.Rect = rect;
    // Only the outline moves during the loop. The window is resized in `EndResize`.
    if (r.Outline) r.Outline->SetRect(rect, TB97FrameWidth());
}

void TToolbar97::EndResize(bool accept) {
    if (!FResize) return;
    // The state is taken out first so nothing during cleanup sees a resize in progress.
    std::unique_ptr<ResizeState> r = std::move(FResize);
    qApp->removeEventFilter(this);
    FFloatParent->releaseMouse();
    r->Outline.reset();
    if (!accept) return;
    // The chosen size's available width drives `Arrange`, which resizes the window. The window is
    // then moved so the anchored edge stays put.
    FFloatingWidth = r->Sizes[r->Current].Available;
    FFloatingRect = FromQ(r->Rect);
    Arrange();
    FFloatParent->move(r->Rect.topLeft());
    KeepOnScreen();
}

void TToolbar97::mouseMoveEvent(QMouseEvent* event) {
    // Moves normally arrive through `eventFilter` while a drag runs. This covers those delivered
    // to the toolbar itself.
    if (FDrag) return DragMove(event->globalPosition().toPoint());
    // The drag-and-drop starts only with the left button held and at least the platform's drag
    // distance (Manhattan length) from the press.
    if (FDockDragFrom && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - *FDockDragFrom).manhattanLength() >= QApplication::startDragDistance()) {
        const QPoint from = *FDockDragFrom;
        FDockDragFrom.reset();
        return StartDockDrag(from);
    }
    QWidget::mouseMoveEvent(event);
}

void TToolbar97::mouseReleaseEvent(QMouseEvent* event) {
    // Any pending drag-and-drop is dropped on release, so a later move without a press starts
    // nothing.
    if (event->button() == Qt::LeftButton) FDockDragFrom.reset();
    if (FDrag && event->button() == Qt::LeftButton) EndDrag(true);
    else QWidget::mouseReleaseEvent(event);
}

void TToolbar97::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Cancels the drag begun by the double-click's first press before toggling.
    FDockDragFrom.reset();
    EndDrag(false);
    ToggleDocking();
}

bool TToolbar97::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Drop events are checked first, for any widget. While `StartDockDrag` runs, the
    // application-wide filter brings every widget's events here.
    if ((type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) && watched->isWidgetType() &&
        HandleDropEvent(static_cast<QWidget*>(watched), event))
        return true;
    // The loops look at input only as it reaches widgets: taken from the
    // window before that, a release would leave the window thinking the
    // button still held over the toolbar, and every later move would go
    // there.
    if ((FDrag || FResize) && (watched->isWidgetType() || type == QEvent::ApplicationDeactivate)) {
        // The drag and resize loops: Esc, another left press, losing the
        // mouse or the application cancel; right and middle buttons and
        // keys are swallowed.
        auto cancel = [&] {
            if (FDrag) EndDrag(false);
            else EndResize(false);
        };
        switch (type) {
            // Returning true for the input cases below keeps these events from the widgets while
            // the loop runs.
            case QEvent::ToolTip: return true;  // no hints while dragging or resizing
            case QEvent::KeyPress:
            case QEvent::KeyRelease: {
                const auto* k = static_cast<QKeyEvent*>(event);
                if (type == QEvent::KeyPress && k->key() == Qt::Key_Escape) {
                    cancel();
                } else if (FDrag && k->key() == Qt::Key_Control) {
                    FDrag->Ctrl = type == QEvent::KeyPress;
                    DragMove(FDrag->Last);
                }
                return true;
            }
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick: {
                const auto* m = static_cast<QMouseEvent*>(event);
                if (m->button() == Qt::LeftButton) cancel();
                return true;
            }
            case QEvent::MouseButtonRelease: {
                const auto* m = static_cast<QMouseEvent*>(event);
                if (m->button() != Qt::LeftButton) return true;
                if (FDrag) EndDrag(true);
                else EndResize(true);
                return true;
            }
            case QEvent::MouseMove: {
                const QPoint g = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
                if (FDrag) DragMove(g);
                else ResizeMove(g);
                return true;
            }
            case QEvent::UngrabMouse:
            case QEvent::ApplicationDeactivate:
                // A lost grab cancels only when it is this toolbar's or its floating window's
                // grab. Application deactivation always cancels.
                if (watched == this || watched == FFloatParent || type == QEvent::ApplicationDeactivate) cancel();
                break;
            default: break;
        }
    }
    // The form's show, hide and state changes are handled after they settle, through a zero timer,
    // before deciding whether the floating window shows.
    if (watched == FForm) {
        if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::WindowStateChange)
            QTimer::singleShot(0, this, [this] { UpdateFloatingVisibility(); });
        if (type == QEvent::ActivationChange && FFloatParent) FFloatParent->update();  // the caption's colours
    } else if (watched->isWidgetType() && static_cast<QWidget*>(watched)->parentWidget() == this && !FArranging) {
        if (type == QEvent::ShowToParent || type == QEvent::HideToParent || type == QEvent::Resize) {
            QTimer::singleShot(0, this, [this] {
                if (TDock97* d = GetDockedTo()) d->ArrangeToolbars();
                else Arrange();
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- TFloatParent -------------------------------------------------------------------

TFloatParent::TFloatParent(TToolbar97* toolbar, QWidget* form)
    : QWidget(form, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), FToolbar(toolbar) {
    // A window that never takes the focus: the form stays active.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Mouse tracking lets `mouseMoveEvent` change the cursor over the frame edges without a button
    // held.
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
}

// Clears the back-pointer only while this window is still the toolbar's, so the toolbar's
// destructor does not delete it a second time.
TFloatParent::~TFloatParent() {
    // Deleting the floating window deletes the toolbar in it.
    if (FToolbar->FFloatParent == this) FToolbar->FFloatParent = nullptr;
}

// A square as tall as the caption minus 4, two pixels inside the frame at the caption's right.
// Frame 3, caption 16 and width 120 give (103, 5, 12, 12).
QRect TFloatParent::CloseBox() const {
    const int s = TB97CaptionHeight() - 4;
    return QRect(width() - TB97FrameWidth() - 2 - s, TB97FrameWidth() + 2, s, s);
}

// Measured with the same 11-pixel bold font `paintEvent` draws with. The room runs from the frame
// to the close box, or to the right frame without one, less 4.
QString TFloatParent::ShownCaption() const {
    QFont f = font();
    f.setPixelSize(11);
    f.setBold(true);
    const QFontMetrics fm(f);
    const int room =
        (FToolbar->GetCloseButton() ? CloseBox().left() : width() - TB97FrameWidth()) - TB97FrameWidth() - 4;
    return TB97ShortenCaption(FToolbar->GetCaption(), room, [&](const QString& s) { return fm.horizontalAdvance(s); });
}

// At most one edge is reported, with left and right tested first, so a corner resizes
// horizontally. With frame width 3 and width 120, x < 3 is left and x >= 117 is right.
Qt::Edges TFloatParent::EdgesAt(QPoint p) const {
    Qt::Edges e;
    if (p.x() < TB97FrameWidth()) e |= Qt::LeftEdge;
    else if (p.x() >= width() - TB97FrameWidth()) e |= Qt::RightEdge;
    else if (p.y() < TB97FrameWidth()) e |= Qt::TopEdge;
    else if (p.y() >= height() - TB97FrameWidth()) e |= Qt::BottomEdge;
    return e;
}

void TFloatParent::paintEvent(QPaintEvent*) {
    QPainter p(this);
    TRect r(0, 0, width(), height());
    p.fillRect(rect(), ToQColor(clBtnFace));
    DrawEdge(p, r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    const QRect caption(TB97FrameWidth(), TB97FrameWidth(), width() - 2 * TB97FrameWidth(), TB97CaptionHeight() - 1);
    // The caption shows active when the form or this window is active, since the two share
    // activation.
    const bool active = CaptionActive();
    p.fillRect(caption, ToQColor(active ? clActiveCaption : clInactiveCaption));
    QFont f = font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(ToQColor(active ? clCaptionText : clInactiveCaptionText));
    p.drawText(caption.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, ShownCaption());
    if (FToolbar->GetCloseButton()) {
        const QRect b = CloseBox();
        TRect br = FromQ(b);
        p.fillRect(b, ToQColor(clBtnFace));
        // The cross is drawn one pixel down and right while pressed, to look pushed in.
        DrawEdge(p, br, FClosePressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        const int o = FClosePressed ? 1 : 0;
        p.setPen(QPen(ToQColor(clBtnText), 1.5));
        p.setRenderHint(QPainter::Antialiasing);
        p.drawLine(QPointF(b.left() + 3 + o, b.top() + 3 + o), QPointF(b.right() - 2 + o, b.bottom() - 2 + o));
        p.drawLine(QPointF(b.right() - 2 + o, b.top() + 3 + o), QPointF(b.left() + 3 + o, b.bottom() - 2 + o));
    }
}

// False without a form.
bool TFloatParent::CaptionActive() const {
    const QWidget* form = FToolbar->OwnerForm();
    return form && (form->isActiveWindow() || isActiveWindow());
}

void TFloatParent::ActivateForm() {
    QWidget* form = FToolbar->OwnerForm();
    // Only a visible, non-minimised form that is not already active is activated.
    if (form && form->isVisible() && !form->isMinimized() && !form->isActiveWindow()) form->activateWindow();
}

bool TFloatParent::event(QEvent* event) {
    // The floating window shares its form's activation: activated itself
    // (shown, or clicked), it hands the activation to the form.
    if (event->type() == QEvent::WindowActivate) ActivateForm();
    if (event->type() == QEvent::ActivationChange) update();
    // The window handle exists only once shown. A filter on it sees presses before they reach the
    // child widgets, such as the toolbar's buttons.
    if (event->type() == QEvent::Show && !FWatchingWindow && windowHandle()) {
        // Presses anywhere in the window, also on the toolbar's buttons.
        windowHandle()->installEventFilter(this);
        FWatchingWindow = true;
    }
    return QWidget::event(event);
}

bool TFloatParent::eventFilter(QObject* watched, QEvent* event) {
    // A click on the floating window activates the form (it takes no
    // activation itself); the press goes on as it came.
    if (watched == windowHandle() && event->type() == QEvent::MouseButtonPress) ActivateForm();
    // The press is not consumed.
    return QWidget::eventFilter(watched, event);
}

void TFloatParent::mousePressEvent(QMouseEvent* event) {
    // A left press on the close box starts tracking it. On a frame edge it starts a resize, and
    // anywhere else it starts a drag (or a compositor move).
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    if (FToolbar->GetCloseButton() && CloseBox().contains(p)) {
        FCloseTracking = FClosePressed = true;
        update();
        return;
    }
    if (const Qt::Edges e = EdgesAt(p)) {
        FToolbar->BeginResize(e, event->globalPosition().toPoint());
        return;
    }
    // The caption drags the toolbar.
    if (TB97CompositorMoves()) {
        if (QWindow* w = windowHandle()) w->startSystemMove();
        return;
    }
    FToolbar->BeginDrag(event->globalPosition().toPoint());
}

void TFloatParent::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // While the close box is tracked, its pressed look follows whether the cursor is over it, and
    // nothing else reacts.
    if (FCloseTracking) {
        const bool in = CloseBox().contains(p);
        if (in != FClosePressed) {
            FClosePressed = in;
            update();
        }
        return;
    }
    const Qt::Edges e = EdgesAt(p);
    // The cursor shows the axis `EdgesAt` would resize.
    if (e & (Qt::LeftEdge | Qt::RightEdge)) setCursor(Qt::SizeHorCursor);
    else if (e) setCursor(Qt::SizeVerCursor);
    else unsetCursor();
}

void TFloatParent::mouseReleaseEvent(QMouseEvent* event) {
    // The toolbar closes only if the release lands on the close box.
    if (!FCloseTracking || event->button() != Qt::LeftButton) return;
    FCloseTracking = false;
    const bool close = FClosePressed;
    FClosePressed = false;
    update();
    if (close) FToolbar->CloseFloating();
}

void TFloatParent::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only compositor-driven resizes restart the snap timer. Resizes made by `Arrange` are skipped
    // through `FArranging`.
    if (TB97CompositorMoves() && !FToolbar->FArranging) FToolbar->FSnapTimer.start();
}

void TFloatParent::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double-click on the caption, away from the close box and the edges, toggles docking.
    if (event->button() == Qt::LeftButton && !CloseBox().contains(event->position().toPoint()) &&
        !EdgesAt(event->position().toPoint()))
        FToolbar->ToggleDocking();
}
