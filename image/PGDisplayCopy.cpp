/*
 * Decides whether a picture needs a screen copy and how to build it, then builds that copy on a
 * worker thread. DisplayCopyNeed weighs screen depth, picture depth, palette choices and sizes;
 * PlanDisplayCopy turns the same query into a bit count, a palette and a count of stages. Prepare
 * creates the copy, and an optional 24-bit intermediate, from that plan. DoTheWork then runs the
 * stages in order: stretch into the intermediate, reduce to 252 colours, then map or stretch into
 * the copy. The result reaches the window as a posted event tagged with a generation, or goes to
 * ResultMethod. DoTheWork does nothing unless Prepare has set the picture and the copy.
 */
#include "image/PGDisplayCopy.h"

#include <QCoreApplication>
#include <chrono>

#include "platform/Paint.h"

namespace {

// Zero or less means no override: DisplayBitsPerPixel then reports ScreenColorDepth. It is atomic,
// so it may be set and read from different threads.
std::atomic<int> gInjectedDisplayBits{0};

// A monotonic millisecond clock for throttling progress, so changes to the wall clock do not
// affect it.
int64_t TickCount() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A picture of the wanted size, or 1 x 1 when that size cannot be had.
void SetSizeOrOnePixel(TPixelGraphic& g, TSize size, int bitCountNum) {
    try {
        g.SetSize(size.cx, size.cy, bitCountNum);
    } catch (const EPixelGraphic&) {
        g.SetSize(1, 1, bitCountNum);
    }
}

}  // namespace

// Registered once during static initialisation, giving the result and progress events two distinct
// type ids.
const QEvent::Type TPaintResultEvent::EventType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type TPaintProgressEvent::EventType = static_cast<QEvent::Type>(QEvent::registerEventType());

int DisplayBitsPerPixel() {
    const int injected = gInjectedDisplayBits.load();
    return injected > 0 ? injected : ScreenColorDepth();
}

void SetDisplayBitsPerPixel(int bits) { gInjectedDisplayBits.store(bits > 0 ? bits : 0); }

TDisplayCopyNeed DisplayCopyNeed(const TDisplayCopyQuery& q) {
    TDisplayCopyNeed n;
    // Also with reduce-on-load: the picture is then the copy of the last size,
    // and a new size needs a new copy as much as without it.
    n.PaintStale = q.PaintStale || (q.StretchMode != smFast && q.PaintBoxSize != q.BuiltSize);
    // PaintStale is settled before this return, so it is reported even when there is no picture.
    if (!q.HasPicture) return n;
    const int D = q.ScreenBits, G = q.PictureBits;
    n.Resized = q.StretchMode != smFast && q.PaintBoxSize != q.PictureSize;
    // A screen of at most 8 bits with fewer bits than the picture needs a copy. For example D=8,
    // G=24 needs one, while D=16, G=24 needs one only when resized.
    n.Need = (D < G && D <= 8) || n.Resized;
    if (G <= 8 && D <= 8) {
        if (D == 4) {
            // On a 4-bit screen, a palette picture without the system 16-colour palette needs a
            // copy, unless it was reduced on load and the paint is not stale.
            n.Need = n.Need || (q.PicturePaletteType != pSys16 && (!q.ReduceOnLoad || n.PaintStale));
        } else if (!n.Need) {
            const TPaletteIdent choice = q.Palette8BitSys8BitGraphic;
            // With the source palette, or a choice equal to the picture's own palette, the picture
            // can be shown as it is.
            if (choice == pSource || choice == q.PicturePaletteType) n.Need = false;
            else n.Need = q.ReduceOnLoad ? n.PaintStale : true;
        }
    }
    return n;
}

TDisplayCopyPlan PlanDisplayCopy(const TDisplayCopyQuery& q, bool resized) {
    TDisplayCopyPlan p;
    const int D = q.ScreenBits;
    // A resized 24-bit picture on an 8-bit screen is first stretched in 24 bits to the paint box
    // size, then reduced. This adds one stage.
    if (q.Allow24BitStretch && resized && D == 8 && q.Palette8BitSys24BitGraphic == pOptimized252Sys16) {
        p.CopyFirst = true;
        p.HelpSize = q.PaintBoxSize;
        ++p.StageCount;
    }
    // BitCountNum follows BitCountToNum: 1, 2 and 3 mean 4, 8 and 24 bits. For example D=16 gives
    // a 24-bit copy, and D=4 gives a 4-bit system palette.
    if (D <= 7) {
        p.BitCountNum = 1;
        p.PaletteType = pSys16;
    } else if (D > 8) {
        p.BitCountNum = 3;
    } else {
        p.BitCountNum = 2;
        const bool help24 = p.CopyFirst || q.PictureBits == 24;
        const TPaletteIdent choice = help24 ? q.Palette8BitSys24BitGraphic : q.Palette8BitSys8BitGraphic;
        // This relies on the enum order: every identifier from pBlackWhite to pSpecial252 is a
        // fixed palette that is used directly.
        if (choice >= pBlackWhite && choice <= pSpecial252) {
            p.PaletteType = choice;
        } else if (choice == pOptimized252Sys16) {
            p.Reduce = true;
            ++p.StageCount;
        } else if (choice == pSource && !help24) {
            p.SourcePalette = true;
        }
    }
    // smFast keeps the picture's own size; every other mode builds at the paint box size.
    p.Size = q.StretchMode != smFast ? q.PaintBoxSize : q.PictureSize;
    return p;
}

// ---- worker ------------------------------------------------------------------

TCreatePaintPGThread::TCreatePaintPGThread(bool createSuspended, bool idle) : FIdle(idle) {
    if (!createSuspended) Resume();
}

// Sets Terminated and waits, so the worker stops before its pictures are freed.
TCreatePaintPGThread::~TCreatePaintPGThread() {
    Terminate();
    wait();
}

void TCreatePaintPGThread::Resume() {
    // An idle thread has nothing to do: it is never started, and waiting for
    // it returns at once.
    if (!FIdle && !isRunning() && !isFinished()) start();
}

void TCreatePaintPGThread::Execute() {
    if (FIdle) return;
    try {
        DoTheWork();
    } catch (...) {
        // A failed build shows nothing; the control keeps its frame and clocks.
    }
}

void TCreatePaintPGThread::Prepare(QObject* window, uint64_t generation, TPixelGraphic* picture,
                                   const TDisplayCopyPlan& plan, const TDisplayCopyOptions& options) {
    FWindow = window;
    FGeneration = generation;
    FPixelGraphic = picture;
    // Both pictures report through this lambda, so Progress throttles their events and returns the
    // abort flag.
    auto progress = [this](TPixelGraphic* sender, int step, int max, bool& abort) {
        Progress(sender, step, max, abort);
    };
    if (plan.CopyFirst) {
        FOwnHelp = std::make_unique<TPixelGraphic>();
        FOwnHelp->SetStretchMode(options.StretchMode);
        FOwnHelp->OnProgress = progress;
        SetSizeOrOnePixel(*FOwnHelp, plan.HelpSize, 3);
        CopyFirst = true;
    }
    FPaintPixelGraphic = std::make_unique<TPixelGraphic>();
    TPixelGraphic& copy = *FPaintPixelGraphic;
    copy.OnProgress = progress;
    // The bit count is set at zero size first, so the palette type and source palette are in place
    // before the real size is allocated.
    copy.SetSize(0, 0, plan.BitCountNum);
    if (plan.PaletteType != pNone) copy.SetPaletteType(plan.PaletteType);
    if (plan.SourcePalette && HelpPixelGraphic()) copy.AssignPalette(*HelpPixelGraphic());
    Reduce = plan.Reduce;
    SetSizeOrOnePixel(copy, plan.Size, plan.BitCountNum);
    copy.SetStretchMode(options.StretchMode);
    copy.SetDither(options.Dither);
    copy.SetDitherErrorLimit(options.DitherErrorLimit);
    copy.SetDitherErrorLimitAuto(options.DitherErrorLimitAuto);
    copy.SetDitherErrorLimitSoft(options.DitherErrorLimitSoft);
    copy.SetRGBWeighting(options.RGBWeighting);
}

void TCreatePaintPGThread::DoTheWork() {
    // Resets the progress throttle and numbers the stages from 1 for this run.
    FLastPercent = 0;
    FLastTick = TickCount();
    FStage = 1;
    if (!FPaintPixelGraphic || !FPixelGraphic) return;
    TPixelGraphic& copy = *FPaintPixelGraphic;
    if (!Terminated() && CopyFirst && FOwnHelp) {
        FOwnHelp->StretchFrom(*FPixelGraphic);
        ++FStage;
    }
    TPixelGraphic& help = *HelpPixelGraphic();
    if (!Terminated() && Reduce) {
        ReduceColors(copy, help, 252, true);
        ++FStage;
    }
    if (!Terminated()) {
        // After a reduction to an 8-bit helper of the copy's size, a per-pixel table lookup
        // replaces the stretch.
        if (Reduce && help.GetBitCount() == 8 && help.GetWidth() == copy.GetWidth() &&
            help.GetHeight() == copy.GetHeight())
            MapThroughTable(help, copy);
        else copy.StretchFrom(help);
        ++FStage;
    }
    // The intermediate picture goes before the copy is handed over: once the
    // receiver has the copy it may free the picture the worker read.
    FOwnHelp.reset();
    std::unique_ptr<TPixelGraphic> result = std::move(FPaintPixelGraphic);
    // A terminated build hands nothing over; result frees the copy on return.
    if (Terminated()) return;
    // The handler captures this worker, which may be destroyed after the handover.
    result->OnProgress = nullptr;
    if (PostMessages) {
        if (FWindow) QCoreApplication::postEvent(FWindow, new TPaintResultEvent(FGeneration, std::move(result)));
    } else if (ResultMethod) {
        ResultMethod(std::move(result));
    }
}

void TCreatePaintPGThread::MapThroughTable(TPixelGraphic& help, TPixelGraphic& copy) {
    // Every palette entry of the source is matched once; pixel values beyond
    // the palette read as entry 0, as everywhere else.
    uint8_t table[256];
    const bool cached = copy.GetUseColorCache();
    copy.SetUseColorCache(false);
    const int count = help.GetPaletteCount();
    for (int i = 0; i < 256; ++i) {
        const uint32_t colour = count == 0 ? 0 : help.GetPaletteColor(i < count ? i : 0);
        table[i] = static_cast<uint8_t>(copy.NearestIndex(colour));
    }
    copy.SetUseColorCache(cached);
    const int w = copy.GetWidth(), h = copy.GetHeight();
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = help.GetScanLine(y);
        uint8_t* dst = copy.GetScanLine(y);
        // Stops at the first row that either picture cannot supply.
        if (!src || !dst) break;
        for (int x = 0; x < w; ++x) dst[x] = table[src[x]];
        bool abort = false;
        Progress(&copy, y, h - 1, abort);
        if (abort) break;
    }
}

void TCreatePaintPGThread::Progress(TPixelGraphic*, int Step, int Max, bool& Abort) {
    // Computed in 64 bits to avoid overflow. For example, row 50 of 0..199 gives 5000/199 = 25.
    // Max 0, a one-row picture, gives 100.
    const int percent = Max == 0 ? 100 : static_cast<int>(int64_t(Step) * 100 / Max);
    const int64_t tick = TickCount();
    if (ProgressDue(percent, FLastPercent, tick, FLastTick)) {
        FLastPercent = percent;
        FLastTick = tick;
        if (PostMessages && FWindow)
            QCoreApplication::postEvent(FWindow, new TPaintProgressEvent(FGeneration, FStage, percent));
    }
    // Abort follows Terminated on every call, even when no event is posted.
    Abort = Terminated();
}
