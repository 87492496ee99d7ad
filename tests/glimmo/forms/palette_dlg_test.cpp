// The palette editor of both programs driven through its controls, with a
// stand-in main form that records what the editor asks of it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <set>
#include <sstream>

#include "artkit/PaletteText.h"
#include "artkit/UserGradients.h"
#include "artkit/forms/palette_dlg.h"
#include "glimmo/forms/main_form_support.h"
#include "image/PGImage.h"
#include "platform/Cursors.h"
#include "platform/Exception.h"
#include "platform/Menus.h"
#include "platform/MessageBox.h"
#include "platform/Random.h"
#include "tests/support/TempSettings.h"
#include "widgets/NvOS8Checkbox.h"
#include "widgets/RxSpin.h"
#include "widgets/kv_btns.h"
#include "widgets/kv_dlgs.h"

namespace {

// Records the calls; the tables and texts the editor handed over.
struct TStandInHost : TPaletteHost {
    // Each host call is recorded in order as "changed N", "strip N" or "render N", where N is the
    // target; tests compare the whole list or count single entries.
    std::vector<std::string> Calls;
    // Indexed by target, 0 or 1 as the tests use them. Each holds the last table and text that
    // PaletteChanged handed over for that target.
    TColourTable Table[2]{};
    std::string Text[2];
    // This optional hook runs after a render is recorded. Tests use it to reseed the process
    // generator, or to throw from the render that happens during construction.
    std::function<void()> OnRender;

    // The target indexes both two-entry arrays directly, so only targets 0 and 1 fit.
    void PaletteChanged(int target, const TColourTable& table, const std::string& text) override {
        Calls.push_back("changed " + std::to_string(target));
        Table[target] = table;
        Text[target] = text;
    }
    void DrawPaletteStrip(int target) override { Calls.push_back("strip " + std::to_string(target)); }
    void RenderPalette(int target) override {
        Calls.push_back("render " + std::to_string(target));
        if (OnRender) OnRender();
    }
    // Entries must match in full, so "changed 1" is not counted for "changed 10".
    int Count(const std::string& call) const { return static_cast<int>(std::count(Calls.begin(), Calls.end(), call)); }
};

// The fifteen numbers of a palette text as the editor must show them: each
// field clamped to 1..256, missing fields 1.
std::vector<int> Expected(const std::string& text) {
    // Each field is read with std::stoi, so only numeric texts may be passed in. Fields past the
    // fifteenth are ignored, and a trailing ";" adds no field. For example, "0;300;-4;17" gives 1,
    // 256, 1, 17.
    std::vector<int> v;
    std::stringstream in(text);
    std::string field;
    while (std::getline(in, field, ';') && v.size() < 15) v.push_back(std::clamp(std::stoi(field), 1, 256));
    // Pads short texts with 1s. For example, "5;6" becomes 5, 6 and then thirteen 1s.
    v.resize(15, 1);
    return v;
}

// Components are numbered 1 to 15, the same numbering as SpinEdit, so the result lines up with
// Expected.
std::vector<int> Values(const Tgradmaker& editor) {
    std::vector<int> v;
    for (int n = 1; n <= 15; ++n) v.push_back(editor.Component(n));
    return v;
}

// Drops alpha so that strip pixels compare directly with the RGB values in the host tables.
uint32_t Rgb(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// The item reached through captions (without "&") from the menu's top level.
TMenuItem* MenuPath(Tgradmaker& editor, std::initializer_list<const char*> path) {
    // Starts at the root items of PopupMenu1 and descends one caption per step. It returns nullptr
    // as soon as a caption is not found.
    TMenuItem* item = editor.PopupMenu1->GetItems();
    for (const char* caption : path) {
        item = item->Find(QString::fromUtf8(caption));
        if (!item) return nullptr;
    }
    return item;
}

// Answers the next name prompt with name (OK) once it shows.
void AnswerNamePrompt(const QString& name) {
    // The prompt runs modally and blocks the caller, so this must be set up before the trigger
    // that opens it. The timer polls every 10 ms until an input form is the active modal widget.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, name] {
        auto* form = qobject_cast<Tinputdlgform*>(QApplication::activeModalWidget());
        if (!form) return;
        // Stopping and deleting the timer on the first hit means it answers exactly one prompt.
        timer->stop();
        timer->deleteLater();
        form->Edit1->setText(name);
        form->BitBtn1->click();
    });
    timer->start();
}

class PaletteEditorTest : public TempSettingsTest {
protected:
    // Every message box is answered with mrOk and its text is recorded, so no box blocks a test.
    // Tests can then count and inspect the messages. TearDown puts the previous handler back.
    void SetUp() override {
        TempSettingsTest::SetUp();
        OldHandler = SetMessageBoxHandler([this](const TMessageBoxRequest& r) {
            Messages.push_back(r.Text);
            return int(mrOk);
        });
    }
    void TearDown() override { SetMessageBoxHandler(OldHandler); }
    // True only when the temporary settings folder holds no entries at all.
    bool SettingsFolderEmpty() const {
        return QDir(Dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty();
    }

    TMessageBoxHandler OldHandler;
    std::vector<std::string> Messages;
    TStandInHost Host;
};

// This is the text written for the word "default" and for both targets after button designer
// creation. Every field ends with ";".
const char* const kDefaultWritten = "1;1;1;128;128;128;256;256;256;128;128;128;1;1;1;";

// Path lists the menu captions from the top level down. Text is the preset text whose values the
// editor must show.
struct TPresetCase {
    std::vector<const char*> Path;
    const char* Text;
};

// Each path has two or three captions, the only lengths the preset test handles. Some texts
// contain 0 and have no trailing ";", so their expected values go through Expected, which turns 0
// into 1.
const std::vector<TPresetCase> kButtonPresets = {
    {{"Default", "Greyscale", "Grey AB wash"}, "0;0;0;32;32;32;64;64;64;128;128;128;256;256;256"},
    {{"Default", "Greyscale", "Grey ABA wash"}, "0;0;0;128;128;128;256;256;256;128;128;128;0;0;0"},
    {{"Default", "Standard"}, "1;1;1;64;128;128;256;256;256;128;64;128;1;1;1;"},
    {{"Default", "Metallic", "Chrome"}, "40;104;148;80;208;255;256;256;256;255;220;40;139;107;19;"},
    {{"Default", "Metallic", "Bronze"}, "1;32;1;70;50;32;150;120;80;255;200;120;1;1;1;"},
    {{"Default", "Metallic", "Silver"}, "1;5;15;1;20;30;240;240;255;1;20;30;1;5;15;"},
    {{"Default", "Metallic", "Gold"}, "25;25;1;100;50;1;150;100;1;200;200;1;240;255;100;"},
    {{"Default", "Misc.", "Alien Skin"}, "1;10;20;201;164;163;255;200;200;1;10;10;1;1;1;"},
    {{"Default", "Misc.", "Rainbow in the Dark"}, "1;1;1;58;216;255;200;255;42;255;18;22;1;1;1;"},
    {{"Default", "Misc.", "70ties"}, "1;255;1;255;1;255;1;255;1;255;1;1;1;255;255;"},
};

// Every path here has two captions, since the tile test passes only two. "Dark && Muddy" is
// spelled with the doubled ampersand, as the caption holds it.
const std::vector<TPresetCase> kTilePresets = {
    {{"Natural", "Dirt"}, "128;128;128;128;110;70;1;40;1;1;40;1;128;110;70;"},
    {{"Natural", "Grey Brown Mud"}, "20;20;20;40;40;40;70;70;70;80;40;20;100;60;20;"},
    {{"Misc.", "Violet 2 White"}, "128;1;128;128;64;128;128;128;128;128;128;128;255;255;255;"},
    {{"Natural", "Buff"}, "150;150;140;170;170;120;190;190;150;220;220;180;220;220;200;"},
    {{"Natural", "Oak"}, "50;30;1;100;60;1;130;70;1;50;30;1;130;70;1;"},
    {{"Misc.", "Orange 2 Green"}, "150;255;150;160;200;150;180;180;150;200;160;75;255;150;1;"},
    {{"Natural", "Thunderstorm"}, "50;1;255;100;50;200;100;100;150;100;100;100;50;50;70;"},
    {{"Natural", "Dark && Muddy"}, "1;1;1;74;68;57;92;82;68;111;97;79;125;108;87;"},
    // The presets both programs share, in the tile generator's menu.
    {{"Greyscale", "Grey AB wash"}, "0;0;0;32;32;32;64;64;64;128;128;128;256;256;256"},
    {{"Metallic", "Gold"}, "25;25;1;100;50;1;150;100;1;200;200;1;240;255;100;"},
    {{"Misc.", "70ties"}, "1;255;1;255;1;255;1;255;1;255;1;1;1;255;255;"},
};

}  // namespace

// ---- components, cycling, reset, randomize ---------------------------------------

TEST_F(PaletteEditorTest, CycledHidesStopFiveAndClosesTheTable) {
    // The plasma target makes table 0 the one under test.
    Tgradmaker editor(Host, pevButtonDesigner);
    editor.SetTarget(Tgradmaker::tgPlasma);
    editor.show();
    // The values are all distinct, so entry 256 differs from entry 0 before cycling is switched
    // on.
    editor.ParseGradientText("10;20;30;40;50;60;70;80;90;100;110;120;130;140;150;");
    EXPECT_NE(Host.Table[0][256], Host.Table[0][0]);
    // Turning cycling on must hide stop five's fields 13 to 15 and copy entry 0 into entry 256.
    editor.checkbox1->SetChecked(true);
    for (int n = 13; n <= 15; ++n) EXPECT_FALSE(editor.SpinEdit(n)->isVisible()) << n;
    for (int n = 1; n <= 12; ++n) EXPECT_TRUE(editor.SpinEdit(n)->isVisible()) << n;
    EXPECT_EQ(Host.Table[0][256], Host.Table[0][0]);
    // Stop 1 is 10;20;30 and entry 0 is one less in each channel. Fields of 1 to 256 thus give
    // colours of 0 to 255.
    EXPECT_EQ(Host.Table[0][0], RGB(9, 19, 29));
    // While cycling, stop five is written as a copy of stop 1.
    EXPECT_EQ(editor.GetGradientText(), "10;20;30;40;50;60;70;80;90;100;110;120;10;20;30;");
    // Stop 1 changed later still closes the cycle.
    editor.SpinEdit(2)->SetValue(200);
    // Field 14 is stop five's green, and it follows field 2, stop 1's green, so it reads 200.
    EXPECT_EQ(editor.Component(14), 200);
    EXPECT_EQ(Host.Table[0][256], Host.Table[0][0]);

    // Turning cycling off shows all three fields again.
    editor.checkbox1->SetChecked(false);
    for (int n = 13; n <= 15; ++n) EXPECT_TRUE(editor.SpinEdit(n)->isVisible()) << n;
}

TEST_F(PaletteEditorTest, ResetGivesFifteenOnes) {
    Tgradmaker editor(Host, pevButtonDesigner);
    editor.SetTarget(Tgradmaker::tgPlasma);
    editor.ParseGradientText("9;8;7;6;5;4;3;2;1;9;8;7;6;5;4");
    editor.show();
    // The click lands inside RxSpeedButton3. Afterwards every field is 1, and since field 1 maps
    // to colour 0, every table entry must be 0.
    QTest::mouseClick(editor.RxSpeedButton3, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(Values(editor), std::vector<int>(15, 1));
    EXPECT_EQ(editor.GetGradientText(), "1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;");
    for (uint32_t c : Host.Table[0]) EXPECT_EQ(c, 0u);
}

// A fixed seed keeps all 1000 runs reproducible.
TEST_F(PaletteEditorTest, RandomizeWritesOnlyOneTo256) {
    Tgradmaker editor(Host, pevButtonDesigner);
    editor.RandomGenerator().SetSeed(7);
    std::set<int> seen;
    for (int run = 0; run < 1000; ++run) {
        editor.Randomize();
        for (int v : Values(editor)) {
            ASSERT_GE(v, 1);
            ASSERT_LE(v, 256);
            seen.insert(v);
        }
        const std::string text = editor.GetGradientText();
        // The text must neither start with "0;" nor contain ";0;", so no field is ever written as
        // 0.
        ASSERT_EQ(text.rfind("0;", 0), std::string::npos) << text;
        ASSERT_EQ(text.find(";0;"), std::string::npos) << text;
    }
    // Both ends are hit and more than 250 distinct values appear, so the whole range 1 to 256 is
    // used. Each run must also expand the table once, not once per component.
    EXPECT_TRUE(seen.count(1) && seen.count(256));
    EXPECT_GT(seen.size(), 250u);
    // One expansion per run, not one per component (creation left the
    // gradient palette as the target, after one expansion of it).
    EXPECT_EQ(Host.Count("changed 1"), 1 + 1000);
}

TEST_F(PaletteEditorTest, RandomizeIsNotResetByALayerRender) {
    // Tile generator creation already renders once, so this reseed also runs inside the
    // constructor.
    Host.OnRender = [] { SetRandSeed(12345); };  // as a layer render reseeds the process generator
    Tgradmaker editor(Host, pevTileGenerator);
    editor.Randomize();
    const std::string first = editor.GetGradientText();
    // Calling the host directly reseeds the process generator between the two Randomize calls. The
    // second text must still differ from the first.
    Host.RenderPalette(0);
    editor.Randomize();
    EXPECT_NE(editor.GetGradientText(), first);
}

// ---- texts -------------------------------------------------------------------------------

TEST_F(PaletteEditorTest, TextsRoundTrip) {
    Tgradmaker editor(Host, pevButtonDesigner);
    // Only the exact lower-case word "default" is taken for the default text; "Default" throws
    // further down.
    editor.ParseGradientText("default");
    EXPECT_EQ(editor.GetGradientText(), kDefaultWritten);
    // The three cases are a full text, a short text padded with 1s, and out-of-range fields
    // clamped. In the last, 0 becomes 1, 300 becomes 256, -4 becomes 1, and 99 stays.
    for (const char* text :
         {"1;1;1;64;128;128;256;256;256;128;64;128;1;1;1;", "5;6", "0;300;-4;17;1;1;1;1;1;1;1;1;1;1;99"}) {
        editor.ParseGradientText(text);
        const std::string written = editor.GetGradientText();
        std::string expected;
        for (int v : Expected(text)) expected += std::to_string(v) + ";";
        EXPECT_EQ(written, expected) << text;
        // Reading the written text back must give the same text, so the written form is stable.
        editor.ParseGradientText(written);
        EXPECT_EQ(editor.GetGradientText(), written);
    }
    // Only the exact word stands for the default.
    EXPECT_THROW(editor.ParseGradientText("Default"), EConvertError);
}

TEST_F(PaletteEditorTest, ABadTextChangesNothing) {
    Tgradmaker editor(Host, pevTileGenerator);
    editor.ParseGradientText("2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;");
    const auto before = Values(editor);
    const auto calls = Host.Calls.size();
    const TColourTable table = Host.Table[0];
    // The fifth field is "x". The throw must come before any field is applied, since values, host
    // calls and table are all checked unchanged.
    EXPECT_THROW(editor.ParseGradientText("100;100;100;100;x;1"), EConvertError);
    EXPECT_EQ(Values(editor), before);
    EXPECT_EQ(Host.Calls.size(), calls);
    EXPECT_EQ(Host.Table[0], table);
}

TEST_F(PaletteEditorTest, EveryPresetGivesItsValues) {
    {
        Tgradmaker editor(Host, pevButtonDesigner);
        for (const auto& c : kButtonPresets) {
            TMenuItem* item = nullptr;
            // A path of any other length would leave item null and fail the assertion below.
            switch (c.Path.size()) {
                case 2: item = MenuPath(editor, {c.Path[0], c.Path[1]}); break;
                case 3: item = MenuPath(editor, {c.Path[0], c.Path[1], c.Path[2]}); break;
            }
            ASSERT_NE(item, nullptr) << c.Path.back();
            // Resetting first ensures a match comes from the preset, not from values left by the
            // previous one.
            editor.Reset();
            // Triggering the action does what a click on the menu item would.
            item->Action()->trigger();
            EXPECT_EQ(Values(editor), Expected(c.Text)) << c.Path.back();
            // The host table must equal PaletteTextToTable of the same text, so the menu route and
            // the text route convert alike.
            EXPECT_EQ(Host.Table[editor.GetTarget()], PaletteTextToTable(c.Text)) << c.Path.back();
        }
    }
    Tgradmaker editor(Host, pevTileGenerator);
    // For tile presets only the field values are checked.
    for (const auto& c : kTilePresets) {
        TMenuItem* item = MenuPath(editor, {c.Path[0], c.Path[1]});
        ASSERT_NE(item, nullptr) << c.Path.back();
        editor.Reset();
        item->Action()->trigger();
        EXPECT_EQ(Values(editor), Expected(c.Text)) << c.Path.back();
    }
}

// ---- the strip and the buttons ---------------------------------------------------------------

TEST_F(PaletteEditorTest, ASpinEditChangeRepaintsTheStrip) {
    Tgradmaker editor(Host, pevButtonDesigner);
    editor.SetTarget(Tgradmaker::tgGradient);
    editor.show();
    // This drops the calls made during creation, so only calls from the edits below are counted.
    Host.Calls.clear();
    editor.SpinEdit(4)->setFocus();
    // Selecting all makes the typed digits replace the field. Typing "201" gives three changes:
    // "2", "20", "201".
    editor.SpinEdit(4)->selectAll();
    QTest::keyClicks(editor.SpinEdit(4), "201");
    editor.SpinEdit(5)->SetValue(11);
    editor.SpinEdit(6)->SetValue(51);
    EXPECT_EQ(Host.Count("changed 1"), 3 + 2);  // typed "2", "20", "201", then two values
    EXPECT_EQ(Host.Count("changed 0"), 0);
    const QImage strip = editor.Image1->pixmap().toImage();
    // Stop 2 is 201;11;51, drawn as 200,10,50. Column 64 shows it at rows 0 and 19, so strip
    // columns match table entries and the colour is the same over the strip's height.
    EXPECT_EQ(Rgb(strip.pixelColor(64, 0)), RGB(200, 10, 50));
    EXPECT_EQ(Rgb(strip.pixelColor(64, 19)), RGB(200, 10, 50));
    EXPECT_EQ(Host.Table[1][64], RGB(200, 10, 50));
    // Further on, column 32 must be 100,5,25: half of stop 2's colour, blended from black at stop
    // 1.
    EXPECT_EQ(Host.Text[1], "1;1;1;201;11;51;256;256;256;128;128;128;1;1;1;");
    // Column 32 lies halfway between stop 1 (black) and stop 2.
    EXPECT_EQ(Rgb(strip.pixelColor(32, 5)), RGB(100, 5, 25));
}

TEST_F(PaletteEditorTest, PresetsButtonOnlyOpensItsMenu) {
    Tgradmaker editor(Host, pevButtonDesigner);
    editor.ParseGradientText("3;4;5;6;7;8;9;10;11;12;13;14;15;16;17");
    editor.show();
    // Waiting for exposure makes the click reach the shown button.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    const auto before = Values(editor);
    const auto calls = Host.Calls.size();
    // RxSpeedButton2 must only pop up PopupMenu1. Closing the menu without a choice leaves values
    // and host calls unchanged.
    QTest::mouseClick(editor.RxSpeedButton2, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(editor.PopupMenu1->GetWidget()->isVisible());
    editor.PopupMenu1->GetWidget()->close();
    // Processing events lets the close take effect before the checks.
    QApplication::processEvents();
    EXPECT_EQ(Values(editor), before);
    EXPECT_EQ(Host.Calls.size(), calls);
}

TEST_F(PaletteEditorTest, ClosingAlwaysGivesOneAndTheMainFormRendersOnce) {
    // With RealDialogs set, the main form runs the editor modally, so each round closes it from a
    // timer.
    gwtest::TTestMain form(true);
    form.RealDialogs = true;
    Tgradmaker& editor = *form.Editor();
    form.KV_Button7Click();  // plasma fill: a palette change shows in the button
    int value = 100;
    // There are four ways out: Escape on the dialog, Escape in a stop field, close() and reject().
    // Each must keep the edited text.
    const std::function<void(Tgradmaker&)> closers[] = {
        [](Tgradmaker& e) { QTest::keyClick(&e, Qt::Key_Escape); },
        // Into a stop field, where the key goes when one has the focus.
        [](Tgradmaker& e) { QTest::keyClick(e.SpinEdit(1), Qt::Key_Escape); },
        [](Tgradmaker& e) { e.close(); },
        [](Tgradmaker& e) { e.reject(); },
    };
    for (const auto& closeIt : closers) {
        SCOPED_TRACE(value);
        const uint64_t renders = form.Renders();
        bool shown = false;
        // This runs inside the modal loop opened by KV_Button8. It checks the editor is the active
        // modal widget, sets stop 1's red, then closes.
        QTimer::singleShot(50, [&] {
            shown = QApplication::activeModalWidget() == &editor;
            editor.SpinEdit(1)->SetValue(value);
            closeIt(editor);
        });
        // The click returns only after the editor has closed.
        gwtest::ClickControl(form.KV_Button8);
        EXPECT_TRUE(shown);
        EXPECT_FALSE(editor.isVisible());
        // The editor's text is the design's, the strip shows it and the
        // button was rendered once with it.
        EXPECT_EQ(form.Renderer().Design.PlasmaPaletteText.substr(0, 4), std::to_string(value) + ";");
        const TColourTable table = PaletteTextToTable(form.Renderer().Design.PlasmaPaletteText);
        // Pixel (0,5) of the button image must show entry 0 of the design's palette.
        EXPECT_EQ(form.PGImage4->GetPixelGraphic()->GetPixelColor(0, 5), table[0]);
        // Each close causes exactly one render of the main form.
        EXPECT_EQ(form.Renders(), renders + 1);
        // The values run 100, 150, 200, 250. All have three digits, so the first four characters
        // read "NNN;".
        value += 50;
    }
}

TEST_F(PaletteEditorTest, AnEmptiedFieldShowsTheValueInForceWhenLeft) {
    Tgradmaker editor(Host, pevButtonDesigner);
    editor.SetTarget(Tgradmaker::tgGradient);
    editor.show();
    // The editor must be the active window, so moving focus to field 5 makes field 4 lose focus.
    QApplication::setActiveWindow(&editor);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    editor.ParseGradientText("10;20;30;40;50;60;70;80;90;100;110;120;130;140;150;");
    TRxSpinEdit* field = editor.SpinEdit(4);
    field->setFocus();
    field->selectAll();
    // After selecting all, Backspace leaves field 4 empty.
    QTest::keyClick(field, Qt::Key_Backspace);
    ASSERT_TRUE(field->text().isEmpty());
    editor.SpinEdit(5)->setFocus();
    EXPECT_EQ(field->text().toStdString(), "40");
    // The text keeps 40, and entry 64, stop 2, must have red 39 drawn from 40.
    EXPECT_EQ(editor.GetGradientText(), "10;20;30;40;50;60;70;80;90;100;110;120;130;140;150;");
    // Stop 2's red (entry 64) is drawn from 40 again.
    EXPECT_EQ(GetRValue(Host.Table[1][64]), 39);
}

TEST_F(PaletteEditorTest, TheNameBoxPromptsAndSelectsTheLastNameSoTypingReplacesIt) {
    Tgradmaker editor(Host, pevButtonDesigner);
    TMenuItem* save = MenuPath(editor, {"Save current"});
    // The first save stores "gold", so the second prompt opens with it as the last saved name.
    AnswerNamePrompt("gold");
    save->Action()->trigger();
    std::string prompt, shownText, selected, typed;
    // This checks the second prompt 50 ms into its modal loop. It records the prompt, the shown
    // text and the selection, checks the layout, types "Silver" and confirms.
    QTimer::singleShot(50, [&] {
        auto* form = qobject_cast<Tinputdlgform*>(QApplication::activeModalWidget());
        if (!form) return;
        // The prompt is recorded only if the label is visible; a hidden label leaves it empty and
        // fails the check below.
        if (form->Label1->isVisible()) prompt = form->Label1->text().toStdString();
        shownText = form->Edit1->text().toStdString();
        selected = form->Edit1->selectedText().toStdString();
        // The prompt line sits above the edit, the edit above the buttons.
        EXPECT_LT(form->Label1->geometry().bottom(), form->Edit1->y());
        EXPECT_LT(form->Edit1->geometry().bottom(), form->BitBtn1->y());
        // Because "gold" is selected, typing replaces it rather than appending.
        QTest::keyClicks(form->Edit1, "Silver");
        typed = form->Edit1->text().toStdString();
        form->BitBtn1->click();
    });
    save->Action()->trigger();
    EXPECT_EQ(prompt, "Name of the gradient:");
    EXPECT_EQ(shownText, "gold");
    EXPECT_EQ(selected, "gold");
    EXPECT_EQ(typed, "Silver");
    EXPECT_EQ(editor.LastSavedName(), "Silver");
}

// ---- creation and the host --------------------------------------------------------------------

TEST_F(PaletteEditorTest, ButtonDesignerCreationOrder) {
    // Writing a gradient before creation means the User Defined submenu is built with one item.
    WriteUserGradient("mine", "5;5;5;");
    Tgradmaker editor(Host, pevButtonDesigner);
    // Target 0 is set up fully, then target 1, each as change, strip, render.
    const std::vector<std::string> expected = {"changed 0", "strip 0", "render 0", "changed 1", "strip 1", "render 1"};
    EXPECT_EQ(Host.Calls, expected);
    EXPECT_EQ(Host.Text[0], kDefaultWritten);
    EXPECT_EQ(Host.Text[1], kDefaultWritten);
    // Entry 128 is stop 3, whose default fields are 256, drawn as 255 white.
    EXPECT_EQ(Host.Table[0][128], RGB(255, 255, 255));
    ASSERT_EQ(editor.UserDefinedItem()->Count(), 1);
    EXPECT_EQ(editor.UserDefinedItem()->GetItem(0)->GetCaption(), "mine");
}

TEST_F(PaletteEditorTest, TileGeneratorCreationRendersOnceAndPresetsRenderAtOnce) {
    Tgradmaker editor(Host, pevTileGenerator);
    const std::vector<std::string> expected = {"changed 0", "strip 0", "render 0"};
    EXPECT_EQ(Host.Calls, expected);
    // Creation must leave the screen cursor at crDefault.
    EXPECT_EQ(GetScreenCursor(), crDefault);

    // A spin edit change alone touches the table, not the layer.
    Host.Calls.clear();
    // A field change only reports the new table. The strip and the render wait for a preset, as
    // the checks below show.
    editor.SpinEdit(1)->SetValue(77);
    EXPECT_EQ(Host.Calls, std::vector<std::string>{"changed 0"});

    // The menu works while the editor is hidden, as the main form pops it up.
    ASSERT_FALSE(editor.isVisible());
    Host.Calls.clear();
    // The hidden editor's menu still applies presets. Each brings exactly one strip and one
    // render.
    MenuPath(editor, {"Natural", "Oak"})->Action()->trigger();
    EXPECT_EQ(Host.Table[0], PaletteTextToTable("50;30;1;100;60;1;130;70;1;50;30;1;130;70;1;"));
    EXPECT_EQ(Host.Count("render 0"), 1);
    EXPECT_EQ(Host.Count("strip 0"), 1);
    EXPECT_EQ(editor.GetGradientText(), "50;30;1;100;60;1;130;70;1;50;30;1;130;70;1;");
    EXPECT_EQ(GetScreenCursor(), crDefault);
}

TEST_F(PaletteEditorTest, AFailingFirstRenderRestoresTheCursor) {
    // The render inside the constructor throws. The exception must leave the constructor with the
    // cursor back at crDefault.
    Host.OnRender = [] { throw EConvertError("render failed"); };
    EXPECT_THROW(Tgradmaker(Host, pevTileGenerator), EConvertError);
    EXPECT_EQ(GetScreenCursor(), crDefault);
}

TEST_F(PaletteEditorTest, TileGeneratorMenuShowsOnlyItsVisibleItems) {
    Tgradmaker editor(Host, pevTileGenerator);
    // Only visible actions are collected, so items hidden for the tile generator drop out.
    editor.PopupMenu1->Popup(100, 100);
    QMenu* menu = editor.PopupMenu1->GetWidget();
    ASSERT_TRUE(menu->isVisible());
    QStringList shown;
    for (QAction* a : menu->actions())
        if (a->isVisible()) shown << a->text();
    EXPECT_EQ(shown, (QStringList{"Greyscale", "Metallic", "Natural", "Misc."}));
    QStringList misc;
    // Misc. lists the shared presets first, then the two tile ones.
    for (QAction* a : MenuPath(editor, {"Misc."})->DropDown()->actions())
        if (a->isVisible()) misc << a->text();
    EXPECT_EQ(misc, (QStringList{"Alien Skin", "Rainbow in the Dark", "70ties", "Violet 2 White", "Orange 2 Green"}));
    QStringList natural;
    for (QAction* a : MenuPath(editor, {"Natural"})->DropDown()->actions())
        if (a->isVisible()) natural << a->text();
    EXPECT_EQ(natural, (QStringList{"Dirt", "Grey Brown Mud", "Buff", "Oak", "Thunderstorm", "Dark && Muddy"}));
    menu->close();
}

TEST_F(PaletteEditorTest, ButtonDesignerMenuLayout) {
    Tgradmaker editor(Host, pevButtonDesigner);
    QStringList top;
    // Separators are written as "-", and hidden actions get " (hidden)", so the list shows
    // position and visibility.
    for (QAction* a : editor.PopupMenu1->GetWidget()->actions())
        top << (a->isSeparator() ? QString("-") : a->text()) + (a->isVisible() ? "" : " (hidden)");
    EXPECT_EQ(top, (QStringList{"Default", "User Defined", "-", "Save current", "Preset Manager (hidden)"}));
    QStringList def;
    for (QAction* a : MenuPath(editor, {"Default"})->DropDown()->actions())
        def << (a->isSeparator() ? QString("-") : a->text()) + (a->isVisible() ? "" : " (hidden)");
    // The Default submenu ends in a hidden item with empty text.
    EXPECT_EQ(def, (QStringList{"Greyscale", "Metallic", "Misc.", "-", "Standard", " (hidden)"}));
}

TEST_F(PaletteEditorTest, TileGeneratorTouchesNoSettingsFile) {
    {
        Tgradmaker editor(Host, pevTileGenerator);
        editor.Randomize();
        MenuPath(editor, {"Save current"})->Action()->trigger();
        MenuPath(editor, {"Preset Manager"})->Action()->trigger();
        editor.SaveCurrent();
        editor.RebuildUserGradients();
        // No user items are built for the tile generator.
        EXPECT_EQ(editor.UserDefinedItem()->Count(), 0);
    }
    EXPECT_TRUE(SettingsFolderEmpty());
    // Nothing is written to the settings folder, and no message is shown.
    EXPECT_TRUE(Messages.empty());
}

// ---- user gradients ------------------------------------------------------------------------------

TEST_F(PaletteEditorTest, UserGradientItemsShowAndLoadTheirOwnName) {
    // These names test ampersands and a slash in gradient names.
    WriteUserGradient("A&B", "10;10;10;");
    WriteUserGradient("A&&B", "20;20;20;");
    WriteUserGradient("AB", "30;30;30;");
    WriteUserGradient("a/b", "40;40;40;");
    Tgradmaker editor(Host, pevButtonDesigner);
    TMenuItem* user = editor.UserDefinedItem();
    ASSERT_EQ(user->Count(), 4);
    for (int i = 0; i < user->Count(); ++i) {
        TMenuItem* item = user->GetItem(i);
        const std::string name = editor.UserGradientName(item);
        // Each caption must equal UserGradientCaption of the item's name.
        EXPECT_EQ(item->GetCaption().toStdString(), UserGradientCaption(name));
        // Qt shows "&&" as one "&": the menu reads as the name.
        item->Action()->trigger();
        // Loading uses the item's own name. The stored three-field text comes back padded with
        // twelve 1s.
        EXPECT_EQ(editor.GetGradientText(), ReadUserGradient(name) + std::string("1;1;1;1;1;1;1;1;1;1;1;1;")) << name;
    }
    // An item outside User Defined gives an empty name.
    EXPECT_EQ(editor.UserGradientName(MenuPath(editor, {"Save current"})), "");
}

TEST_F(PaletteEditorTest, AStoredTextThatDoesNotReadIsReported) {
    // The third field "three" cannot be read.
    WriteUserGradient("broken", "1;2;three;");
    Tgradmaker editor(Host, pevButtonDesigner);
    editor.ParseGradientText("9;9;9;9;9;9;9;9;9;9;9;9;9;9;9");
    editor.UserDefinedItem()->GetItem(0)->Action()->trigger();
    // The failed load changes nothing and reports one message naming the bad field.
    EXPECT_EQ(Values(editor), std::vector<int>(15, 9));
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("three"), std::string::npos) << Messages[0];
}

TEST_F(PaletteEditorTest, SaveCurrentReplacesAndRefuses) {
    Tgradmaker editor(Host, pevButtonDesigner);
    TMenuItem* save = MenuPath(editor, {"Save current"});
    editor.ParseGradientText("5;6;7;");
    AnswerNamePrompt("gold");
    save->Action()->trigger();
    editor.ParseGradientText("8;9;10;");
    // "Gold" replaces "gold", leaving one item and one stored name. Names are matched regardless
    // of case, and the new spelling is kept.
    AnswerNamePrompt("Gold");
    save->Action()->trigger();
    ASSERT_EQ(editor.UserDefinedItem()->Count(), 1);
    EXPECT_EQ(editor.UserDefinedItem()->GetItem(0)->GetCaption(), "Gold");
    EXPECT_EQ(UserGradientNames(), std::vector<std::string>{"Gold"});
    // The three stored fields are padded to fifteen.
    EXPECT_EQ(ReadUserGradient("Gold"), "8;9;10;1;1;1;1;1;1;1;1;1;1;1;1;");
    EXPECT_EQ(editor.LastSavedName(), "Gold");
    EXPECT_TRUE(Messages.empty());

    // An empty name, "-" and a blank name are each refused with one message and no new item.
    for (const char* bad : {"", "-", "  "}) {
        AnswerNamePrompt(bad);
        save->Action()->trigger();
    }
    EXPECT_EQ(Messages.size(), 3u);
    EXPECT_EQ(editor.UserDefinedItem()->Count(), 1);
    EXPECT_EQ(UserGradientNames().size(), 1u);

    AnswerNamePrompt("D&D");
    save->Action()->trigger();
    ASSERT_EQ(editor.UserDefinedItem()->Count(), 2);
    // The ampersand is doubled in the caption, so the menu shows "D&D".
    EXPECT_EQ(editor.UserDefinedItem()->GetItem(1)->GetCaption(), "D&&D");
    editor.Reset();
    // The refused saves left the fields at 8;9;10, so that is what "D&D" holds; it loads back
    // after Reset.
    editor.UserDefinedItem()->GetItem(1)->Action()->trigger();
    EXPECT_EQ(editor.GetGradientText(), "8;9;10;1;1;1;1;1;1;1;1;1;1;1;1;");
}

TEST_F(PaletteEditorTest, ASettingsFileThatCannotBeWrittenIsReported) {
    Tgradmaker editor(Host, pevButtonDesigner);
    // A folder stands where the settings file would be written, so the save fails.
    ASSERT_TRUE(QDir(Dir.path()).mkdir("Glimworks.conf"));  // a folder where the file should go
    AnswerNamePrompt("mine");
    editor.SaveCurrent();
    // The failure brings one message, no item, and LastSavedName stays empty.
    EXPECT_EQ(Messages.size(), 1u);
    EXPECT_EQ(editor.UserDefinedItem()->Count(), 0);
    EXPECT_EQ(editor.LastSavedName(), "");
}

TEST_F(PaletteEditorTest, PresetManagerRebuildsFromTheSettings) {
    Tgradmaker editor(Host, pevButtonDesigner);
    EXPECT_EQ(editor.UserDefinedItem()->Count(), 0);
    // Gradients written after creation are not listed yet.
    WriteUserGradient("one", "1;");
    WriteUserGradient("two", "2;");
    // Preset Manager rebuilds the list from the settings, showing both gradients.
    MenuPath(editor, {"Preset Manager"})->Action()->trigger();
    EXPECT_EQ(editor.UserDefinedItem()->Count(), 2);
    // A second rebuild replaces the items instead of adding them twice.
    MenuPath(editor, {"Preset Manager"})->Action()->trigger();
    EXPECT_EQ(editor.UserDefinedItem()->Count(), 2);
}
