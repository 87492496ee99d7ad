/*
 * Builds the batch wizard's pages, checks what the user entered when OK is pressed, and runs the
 * batch command with a progress form. BatchRender shows the wizard in a loop and rebuilds the file
 * names from the accepted wizard. It then runs RunBatch, whose callback moves the progress bar,
 * pumps events and polls the form's cancel flag. If names or writing fail, the same wizard is
 * shown again with its entries kept. Tprogressform turns its Cancel button, Escape and closing
 * into that flag and never closes itself. LastBatchFolder carries the confirmed folder to the next
 * wizard of the same run.
 */
#include "glimmo/forms/batwizard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "glimmo/BatchRender.h"
#include "platform/Application.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"

namespace glimmo {

namespace {

// A message box captioned with the program's title.
void ShowMessage(const QString& text, TMsgDlgType type = mtInformation) {
    // When the application object is not a TApplication, the box gets an empty title.
    auto* app = qobject_cast<TApplication*>(QCoreApplication::instance());
    ShowMessageBox(text.toStdString(), app ? app->Title() : std::string(), type, mbOK);
}

QLabel* WrappedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// The order matches BatchExtension's indices, so a button's index is its format index.
const char* const FormatItems[4] = {"BMP - Bitmap", "JPG - JPEG (JFIF compliant)", "PNG - Portable Network Graphics",
                                    "TIF - Tagged Image File Format"};

// The output folder of the last batch the wizard was confirmed for, for the
// next wizard of this run of the program.
QString& LastBatchFolder() {
    // It lives for the run of the program only; nothing stores it beyond that.
    static QString folder;
    return folder;
}

}  // namespace

// ---- Tbatwizard -------------------------------------------------------------------

QWidget* Tbatwizard::StepPage(const QString& name, const QString& heading) {
    // Every page gets a QVBoxLayout here, which is what lets the constructor cast page->layout()
    // to that type.
    QWidget* page = Notebook1->AddPage(name);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 12, 12, 8);
    auto* title = new QLabel(heading, page);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    return page;
}

Tbatwizard::Tbatwizard(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("batwizard"));
    setWindowTitle(QStringLiteral("Batch Rendering Wizard"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Notebook1 = new TNotebook(this);
    Notebook1->setObjectName(QStringLiteral("Notebook1"));

    QWidget* page = StepPage(QStringLiteral("Introduction"), QStringLiteral("Batch Rendering Wizard"));
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->addWidget(WrappedLabel(
        QStringLiteral("This wizard renders one button for each caption you enter, all with the current design, "
                       "and saves each one to a file.\n\n"
                       "Step 1: Enter the captions, one per line.\n"
                       "Step 2: Choose the file format.\n"
                       "Step 3: Choose the folder the files go to.\n"
                       "Step 4: Enter the base name of the files and start the rendering."),
        page));
    layout->addStretch(1);

    page = StepPage(QStringLiteral("Enter Captions"), QStringLiteral("Step 1: Enter desired captions"));
    layout = static_cast<QVBoxLayout*>(page->layout());
    Memo2 = new QPlainTextEdit(page);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(Memo2, 1);
    layout->addWidget(
        WrappedLabel(QStringLiteral("multiple line captions are only supported when rendering single buttons"), page));

    page = StepPage(QStringLiteral("Choose File Format"), QStringLiteral("Step 2: Choose desired output format"));
    layout = static_cast<QVBoxLayout*>(page->layout());
    RadioGroup1 = new QGroupBox(QStringLiteral("Available Formats:"), page);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto* group = new QVBoxLayout(RadioGroup1);
    for (int i = 0; i < 4; ++i) {
        Formats[i] = new QRadioButton(QString::fromLatin1(FormatItems[i]), RadioGroup1);
        group->addWidget(Formats[i]);
    }
    // JPG, index 1, is checked at the start.
    Formats[1]->setChecked(true);
    layout->addWidget(RadioGroup1);
    layout->addStretch(1);

    // This page name is also a key of focusOf below; the two must stay identical or the tree loses
    // its focus handler.
    page =
        StepPage(QStringLiteral("Choose Output Directoy"), QStringLiteral("Step 3: Choose desired output directory"));
    layout = static_cast<QVBoxLayout*>(page->layout());
    Label10 = new QLabel(page);
    Label10->setObjectName(QStringLiteral("Label10"));
    // A long path must not widen the wizard.
    Label10->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Label10->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(Label10);
    dirtree1 = new Tdirtree(page);
    dirtree1->setObjectName(QStringLiteral("dirtree1"));
    // Keeps Label10 showing the directory the tree is on.
    dirtree1->OnChange = [this](QObject* sender) { dirtree1Change(sender); };
    layout->addWidget(dirtree1, 1);

    page = StepPage(QStringLiteral("Finish"), QStringLiteral("Step 4: We're nearly finished!"));
    layout = static_cast<QVBoxLayout*>(page->layout());
    Edit971 = new TEdit97(page);
    Edit971->setObjectName(QStringLiteral("Edit971"));
    Edit971->setText(QStringLiteral("basename"));
    layout->addWidget(Edit971);
    Label12 = WrappedLabel(
        QStringLiteral("Enter the base name of the files, without extension. Each button is saved as the base "
                       "name followed by its caption and the extension of the format: base name \"marble\" and "
                       "caption \"home\" give the file \"marblehome.png\".\n\n"
                       "Press OK to start the rendering."),
        page);
    Label12->setObjectName(QStringLiteral("Label12"));
    layout->addWidget(Label12);
    layout->addStretch(1);
    BitBtn2 = new QPushButton(QStringLiteral("OK"), page);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    auto* okRow = new QHBoxLayout;
    okRow->addStretch(1);
    okRow->addWidget(BitBtn2);
    layout->addLayout(okRow);

    // The buttons below the pages.
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    SpeedButton3 = new TKV_Button(this);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton3->SetCaption(QStringLiteral("Cancel"));
    SpeedButton3->OnClick = [this](QObject* sender) { SpeedButton3Click(sender); };
    KV_Button1 = new TKV_Button(this);
    KV_Button1->setObjectName(QStringLiteral("KV_Button1"));
    KV_Button1->SetCaption(QStringLiteral("Previous Page"));
    KV_Button2 = new TKV_Button(this);
    KV_Button2->setObjectName(QStringLiteral("KV_Button2"));
    KV_Button2->SetCaption(QStringLiteral("Next Page"));
    for (TKV_Button* b : {SpeedButton3, KV_Button1, KV_Button2}) b->setFixedSize(100, 25);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 8, 12, 12);
    buttons->setSpacing(6);
    buttons->addWidget(SpeedButton3);
    buttons->addStretch(1);
    buttons->addWidget(KV_Button1);
    buttons->addWidget(KV_Button2);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(Notebook1, 1);
    main->addWidget(line);
    main->addLayout(buttons);
    resize(480, 380);

    // The page manager moves between the notebook's pages with the Previous and Next buttons.
    PageManager1 = new TPageManager(this);
    PageManager1->setObjectName(QStringLiteral("PageManager1"));
    PageManager1->SetPageOwner(Notebook1);
    PageManager1->SetPriorBtn(KV_Button1);
    PageManager1->SetNextBtn(KV_Button2);
    // The page's control takes the keyboard when its page is shown (an
    // edit with its text selected, ready to be typed over).
    const QHash<QString, QWidget*> focusOf = {{QStringLiteral("Enter Captions"), Memo2},
                                              {QStringLiteral("Choose Output Directoy"), dirtree1},
                                              {QStringLiteral("Finish"), Edit971}};
    // Pages with no entry in focusOf get no OnShow handler, since value() gives null for them.
    for (TPageProxy* proxy : PageManager1->GetPageProxies())
        if (QWidget* focus = focusOf.value(proxy->GetPageName()))
            proxy->OnShow = [focus](QObject*, bool) {
                focus->setFocus(Qt::TabFocusReason);
                if (auto* edit = qobject_cast<QLineEdit*>(focus)) edit->selectAll();
            };
    PageManager1->Loaded();
    Edit971->Loaded();

    // Label10 shows the tree's directory before the start folder is set; later changes reach it
    // through OnChange.
    Label10->setText(dirtree1->GetDirectory());
    dirtree1->SetDirectory(BatchStartFolder(LastBatchFolder()));
}

QStringList Tbatwizard::Captions() const { return BatchCaptionLines(Memo2->toPlainText()); }

// Returns -1 when no format is checked, which gives an empty extension.
int Tbatwizard::FormatIndex() const {
    for (int i = 0; i < 4; ++i)
        if (Formats[i]->isChecked()) return i;
    return -1;
}

QString Tbatwizard::Extension() const { return BatchExtension(FormatIndex()); }

void Tbatwizard::dirtree1Change(QObject*) { Label10->setText(dirtree1->GetDirectory()); }

void Tbatwizard::BitBtn2Click() {
    // Spaces alone would give files named by the caption after invisible
    // characters.
    if (BaseName().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("You need to enter a base name!"));
        return;
    }
    const QStringList captions = Captions();
    if (captions.isEmpty()) {
        ShowMessage(QStringLiteral("You need to enter captions!"));
        return;
    }
    const QString folder = Directory();
    // A directory of "?" is refused along with any path that is not an existing folder.
    if (folder == QLatin1String("?") || !FolderExists(QFile::encodeName(folder).toStdString())) {
        ShowMessage(QStringLiteral("You need to choose an existing output directory!"));
        return;
    }
    // The names are built here only to report a bad line while the wizard is still open;
    // BatchRender builds them again after it closes.
    const TBatchNames names = BuildBatchFileNames(folder, BaseName(), captions, Extension());
    if (!names.Ok()) {
        ShowMessage(names.Error);
        return;
    }
    // Refused here, while the wizard is open, so that nothing typed is lost.
    if (!FolderWritable(folder)) {
        ShowMessage(QStringLiteral("Cannot create files in \"%1\"!").arg(folder), mtError);
        return;
    }
    // The folder is remembered only once every check has passed.
    LastBatchFolder() = folder;
    accept();
}

void Tbatwizard::SpeedButton3Click(QObject*) { reject(); }

// ---- Tprogressform ------------------------------------------------------------------

Tprogressform::Tprogressform(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("progressform"));
    setWindowTitle(QStringLiteral("Rendering..."));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Application-modal, so the main window takes no input while the batch runs.
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(226, 41);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setGeometry(8, 10, 134, 21);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(148, 8, 70, 25);
    // Cancel only raises the flag; the batch stops at its next progress callback. Disabling the
    // button shows that the request was taken.
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        FCancelled = true;
        CancelBtn->setEnabled(false);
    });
    // The form is centred on the primary screen when there is one.
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void Tprogressform::closeEvent(QCloseEvent* event) {
    // The batch closes the form when it stops; closing it asks it to stop.
    FCancelled = true;
    // Ignoring the event keeps the form open until BatchRender destroys it.
    event->ignore();
}

// QDialog calls reject on Escape; here that only raises the flag and leaves the form shown.
void Tprogressform::reject() { FCancelled = true; }

// ---- the command -----------------------------------------------------------------------

void BatchRender(QWidget* mainWindow, TButtonRenderer& renderer, const TButtonDesign& design,
                 const TPixelGraphic& preview) {
    // One copy of the preview serves every attempt of the loop.
    TPixelGraphic work;
    work.Assign(&preview);

    // After a failure the same wizard comes back with everything entered,
    // so the user can change the folder or the names and try again.
    auto wizard = std::make_unique<Tbatwizard>(mainWindow);
    // Each pass shows the wizard; only success, a user cancel or a stopped batch leave the loop.
    for (;;) {
        if (wizard->exec() != QDialog::Accepted) {
            // Freed first: its folder tree may still be busy with folders.
            wizard.reset();
            ShowMessage(QStringLiteral("Batch Rendering cancelled!"));
            return;
        }
        const QStringList captions = wizard->Captions();
        const QString folder = wizard->Directory();
        // The names are rebuilt from the wizard's current values, which already passed the same
        // check in BitBtn2Click.
        const TBatchNames names = BuildBatchFileNames(folder, wizard->BaseName(), captions, wizard->Extension());
        if (!names.Ok()) {
            ShowMessage(names.Error);
            continue;
        }

        QElapsedTimer clock;
        clock.start();
        TBatchResult result;
        {
            auto progress = std::make_unique<Tprogressform>(mainWindow);
            progress->ProgressBar1->setRange(0, std::max<int>(captions.size() - 1, 1));
            progress->show();
            // Lets the form paint before the first render blocks the event loop.
            QCoreApplication::processEvents();
            // The raw pointer is safe to capture because the unique_ptr keeps the form alive until
            // this block ends, after RunBatch has returned.
            Tprogressform* form = progress.get();
            result = RunBatch(renderer, design, work, captions, names.Paths, [form](int line) {
                form->ProgressBar1->setValue(line);
                QCoreApplication::processEvents();
                return !form->Cancelled();
            });
        }
        // The progress form is already destroyed here, so no message box shows over it.
        if (!result.Error.isEmpty()) {
            ShowMessage(result.Error, mtError);
            // After a write failure the same wizard is shown again with every entry kept.
            continue;
        }
        if (result.Cancelled) ShowMessage(QStringLiteral("Batch Rendering cancelled!"));
        else
            ShowMessage(QStringLiteral("Finished!\n\nTotal Rendering Time: \n") +
                        QString::number(clock.elapsed() * 0.001, 'g', 15) + QStringLiteral(" seconds"));
        return;
    }
}

}  // namespace glimmo
