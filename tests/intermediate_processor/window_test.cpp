// The windows of TarselIP as a person uses them, on Qt's offscreen platform:
// menus clicked, Ctrl+O pressed, the open dialog and the message boxes
// answered through the seams of the forms (or, in a few cases, the real
// dialog and boxes answered from a timer), and what the windows show checked
// against what the command did on disk.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "batch.h"
#include "main.h"
#include "test_support.h"

namespace tarsel::ip {

namespace {

namespace fs = std::filesystem;

const std::string templates_folder = TARSEL_TEMPLATES_DIR;

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Two lines of a result file with different fitness: the smallest file that
// draws.
const std::vector<CdmFields> two_lines = {{1, 2, 3, 4, 5, 0}, {100, 20, 300, 40, 9, 8}};

void copy_templates(const test::ScratchFolder& folder, bool hue = true, bool sat = true)
{
    const auto copy = fs::copy_options::overwrite_existing;
    if (hue)
        fs::copy_file(templates_folder + "/RBW.bmp", folder.path() / "RBW.bmp", copy);
    if (sat)
        fs::copy_file(templates_folder + "/GRY.bmp", folder.path() / "GRY.bmp", copy);
}

// The windows of one program start, with the open dialog and the two boxes
// answered by the test: the dialog gives answer (empty: the user cancelled),
// the boxes record their texts.
class Program {
    std::unique_ptr<ProgramWindows> windows_; // first: the members below copy from it

public:
    explicit Program(const std::string& program_folder = templates_folder)
        : windows_(std::make_unique<ProgramWindows>(q(program_folder))), real_chooser(form_net().choose_cdm_file),
          real_message_box(form_main().show_message_box), real_error_box(form_main().show_error_box)
    {
        form_main().show_message_box = [this](const QString& text) { messages << text; };
        form_main().show_error_box = [this](const QString& text) { errors << text; };
        form_net().choose_cdm_file = [this] {
            ++asked;
            panel_when_asked = form_main().Panel->text();
            return answer;
        };
        windows_->show();
    }

    TFormMain& form_main() { return windows_->FormMain; }
    TFormNet& form_net() { return windows_->FormNet; }
    TAboutBox& about_box() { return windows_->AboutBox; }

    // File > Open answered with path, through the action the menu item is.
    void open(const std::string& path)
    {
        answer = q(path);
        form_main().Action_Open->trigger();
    }

    // The forms' own dialog and boxes, for the tests that answer them.
    const std::function<QString()> real_chooser;
    const std::function<void(const QString&)> real_message_box, real_error_box;

    QString answer;
    QStringList messages, errors;
    int asked = 0;
    QString panel_when_asked;
};

// Answers the next modal dialog or box from inside its own event loop:
// answer gets the active modal widget and returns true once it has dealt
// with it. Asks again every few milliseconds until then. A dialog that is
// still open after its answer is rejected and counted as Stuck, so that a
// wrong answer fails the test instead of hanging it.
class ModalAnswer {
public:
    explicit ModalAnswer(std::function<bool(QWidget*)> answer) : answer_(std::move(answer))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr)
                return;
            if (!answered_) {
                if (answer_(modal)) {
                    answered_ = true;
                    last_answered_ = modal;
                }
            } else if (modal == last_answered_) {
                stuck_ = true;
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
            }
        });
        timer_.start(5);
    }
    bool answered() const { return answered_; }
    bool stuck() const { return stuck_; }

private:
    std::function<bool(QWidget*)> answer_;
    QTimer timer_;
    bool answered_ = false;
    QPointer<QWidget> last_answered_; // null once the dialog is gone
    bool stuck_ = false;
};

// What the main window shows apart from the stage text.
struct WindowShows {
    QString caption, status0, status1;
    int bar1, bar2;
    bool operator==(const WindowShows&) const = default;
};
char* toString(const WindowShows& s)
{
    return QTest::toString(QString("caption '%1', status panels '%2' '%3', bars %4 %5")
                               .arg(s.caption, s.status0, s.status1)
                               .arg(s.bar1)
                               .arg(s.bar2));
}
WindowShows shown_by(TFormMain& m)
{
    return {m.windowTitle(), m.status_panels[0]->text(), m.status_panels[1]->text(), m.ProgressBar1->value(),
            m.ProgressBar2->value()};
}

// Clicks a menu of the menu bar open, then clicks its item.
void click_menu_item(TFormMain& window, QMenu* menu, QAction* item)
{
    QMenuBar* bar = window.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    QVERIFY2(QTest::qWaitForWindowExposed(menu), qPrintable(menu->title() + " did not open"));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

// Records, for the length of a command, what the panel says each time it is
// painted and how the two bars move.
class CommandLog : public QObject {
public:
    explicit CommandLog(TFormMain& m) : m_(m)
    {
        m.Panel->installEventFilter(this);
        connect(m.ProgressBar1, &QProgressBar::valueChanged, this, [this](int v) { bar1 << v; });
        connect(m.ProgressBar2, &QProgressBar::valueChanged, this, [this](int v) {
            // A pass of ProgressBar2 runs from 1 up and back to 0; note the stage
            // text, the bar's maximum and the highest position of each pass.
            if (passes.empty() || passes.back().ended)
                passes.push_back({m_.Panel->text(), m_.ProgressBar2->maximum(), 0});
            Pass& pass = passes.back();
            if (v == 0)
                pass.ended = true;
            if (v > pass.highest)
                pass.highest = v;
            if (m_.Panel->text() != pass.stage)
                pass.stage_changed = true;
        });
    }
    struct Pass {
        QString stage;
        int maximum = 0, highest = 0;
        bool ended = false, stage_changed = false;
    };
    QStringList painted;
    QList<int> bar1;
    std::vector<Pass> passes;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_.Panel && event->type() == QEvent::Paint &&
            (painted.isEmpty() || painted.back() != m_.Panel->text()))
            painted << m_.Panel->text();
        return false;
    }

private:
    TFormMain& m_;
};

} // namespace

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void windows_at_start_data();
    void windows_at_start();
    void texts_at_start();
    void menus_at_start();
    void open_from_the_menu_or_ctrl_o_data();
    void open_from_the_menu_or_ctrl_o();
    void stages_and_progress_while_working();
    void cancel_changes_nothing_data();
    void cancel_changes_nothing();
    void projection_items_stay_exclusive_data();
    void projection_items_stay_exclusive();
    void pictures_equal_the_batch_mode_data();
    void pictures_equal_the_batch_mode();
    void missing_templates_data();
    void missing_templates();
    void messages_end_the_load_data();
    void messages_end_the_load();
    void other_errors_end_the_command_data();
    void other_errors_end_the_command();
    void real_open_dialog_data();
    void real_open_dialog();
    void real_message_boxes_data();
    void real_message_boxes();
    void about_box_data();
    void about_box();
    void closed_picture_window_still_draws();
    void file_given_at_start();
    void missing_glyphs_told_on_standard_error();
    void program_ends_data();
    void program_ends();
};

void WindowTest::windows_at_start_data()
{
    QTest::addColumn<bool>("main");
    QTest::addColumn<QPoint>("place");      // of the frame
    QTest::addColumn<QSize>("client_area"); // below the menu bar
    QTest::newRow("FormMain") << true << QPoint(190, 566) << QSize(519, 63);
    QTest::newRow("FormNet") << false << QPoint(10, 99) << QSize(773, 389);
}

// The two windows open where they always open, at a size that cannot be
// changed; the About box waits for Help > About.
void WindowTest::windows_at_start()
{
    QFETCH(bool, main);
    QFETCH(QPoint, place);
    QFETCH(QSize, client_area);
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(&p.form_main()));
    QWidget& w = main ? static_cast<QWidget&>(p.form_main()) : p.form_net();
    const int menu = main ? p.form_main().menuBar()->height() : 0;
    QCOMPARE(w.pos(), place);
    QCOMPARE(w.size() - QSize(0, menu), client_area);
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(!w.windowIcon().isNull());
    QVERIFY(!p.about_box().isVisible());
}

// What a user reads in the three windows before any command.
void WindowTest::texts_at_start()
{
    Program p;
    TFormMain& m = p.form_main();
    TAboutBox& a = p.about_box();
    const std::pair<const char*, QString> shown[] = {
        {"main caption", m.windowTitle()},
        {"picture window caption", p.form_net().windowTitle()},
        {"About caption", a.windowTitle()},
        {"stage", m.Panel->text()},
        {"hue picture", m.status_panels[0]->text()},
        {"saturation picture", m.status_panels[1]->text()},
        {"product", a.Label_ProductName->text()},
        {"version line 1", a.Version->text()},
        {"version line 2", a.Comments->text()},
        {"maker", a.maker->text()},
        {"button", a.OKButton->text()},
    };
    const char* expected[] = {
        " Tarsel Method Intermediate Processor",
        "Load RBW",
        "About This Application",
        "",
        "",
        "",
        "Intermediary Processor for",
        "Tarsel Method",
        "Version 1.0",
        "The Tarsel toolkit project",
        "OK",
    };
    QStringList actual_texts, expected_texts;
    for (std::size_t i = 0; i < std::size(shown); ++i) {
        actual_texts << QString(shown[i].first) + ": '" + shown[i].second + "'";
        expected_texts << QString(shown[i].first) + ": '" + expected[i] + "'";
    }
    QCOMPARE(actual_texts, expected_texts);
    // The memo holds its five lines as they are, trailing blanks included.
    QCOMPARE(a.Memo1->toPlainText().split('\n'),
             (QStringList{"This program read outputs of the main ", "processor Tarsel.exe and makes two bitmap ",
                          "files: hue and saturation files. They are ", "combined by a Painting software to visualize",
                          "the object function of stress inversioin. "}));
}

// The menus, their items and texts, Ctrl+O, and the projection items as one
// radio group with Schmidt chosen.
void WindowTest::menus_at_start()
{
    Program p;
    TFormMain& m = p.form_main();
    QStringList top;
    for (QAction* a : m.MainMenu1->actions())
        top << a->text();
    QCOMPARE(top, (QStringList{"&File", "Edit", "&Projection", "&View", "&Help"}));
    // Open Data..., the workbench's item, is the one departure from the
    // original menu (docs/compatibility.md).
    QCOMPARE(m.Menu_File->actions().size(), 4);
    QCOMPARE(m.Menu_File->actions()[0], m.Action_Open);
    QCOMPARE(m.Menu_File->actions()[1], m.Action_OpenData);
    QVERIFY(m.Menu_File->actions()[2]->isSeparator());
    QCOMPARE(m.Menu_File->actions()[3], m.Action_Exit);
    QCOMPARE(m.Action_Open->text(), QString("&Open"));
    QCOMPARE(m.Action_Open->shortcut(), QKeySequence("Ctrl+O"));
    QCOMPARE(m.Action_OpenData->text(), QString("Open &Data..."));
    QCOMPARE(m.Action_OpenData->shortcut(), QKeySequence("Ctrl+D"));
    QCOMPARE(m.Action_Exit->text(), QString("E&xit"));
    QVERIFY(m.Edit1->actions().isEmpty());
    QVERIFY(!m.Edit1->menuAction()->isEnabled());
    QCOMPARE(m.Projection1->actions(), (QList<QAction*>{m.MenuSchmidt, m.MenuWulff}));
    QCOMPARE(m.MenuSchmidt->text(), QString("&Schmidt (Equal Area)"));
    QCOMPARE(m.MenuWulff->text(), QString("&Wulff (Equal Angle)"));
    QVERIFY(m.MenuSchmidt->isCheckable() && m.MenuWulff->isCheckable());
    QVERIFY(m.MenuSchmidt->isChecked());
    QVERIFY(!m.MenuWulff->isChecked());
    QCOMPARE(m.MenuSchmidt->actionGroup(), m.MenuWulff->actionGroup());
    QVERIFY(m.MenuSchmidt->actionGroup()->isExclusive());
    QCOMPARE(m.Menu_Help->actions(), QList<QAction*>{m.Menu_About});
    QCOMPARE(m.Menu_About->text(), QString("&About"));
}

void WindowTest::open_from_the_menu_or_ctrl_o_data()
{
    QTest::addColumn<bool>("shortcut");
    QTest::newRow("File > Open") << false;
    QTest::newRow("Ctrl+O") << true;
}

void WindowTest::open_from_the_menu_or_ctrl_o()
{
    QFETCH(bool, shortcut);
    test::ScratchFolder data;
    test::write_cdm_file(data / "run1.cdm", two_lines);
    Program p;
    TFormMain& m = p.form_main();
    p.answer = q(data / "run1.cdm");
    if (shortcut) {
        m.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m));
        QTest::keyClick(&m, Qt::Key_O, Qt::ControlModifier);
    } else {
        click_menu_item(m, m.Menu_File, m.Action_Open);
    }
    QCOMPARE(p.asked, 1);
    QCOMPARE(p.panel_when_asked, QString(" Loading data"));
    QCOMPARE(shown_by(m), (WindowShows{"Post Processor for CDM [ run1.cdm ]", "run1_hue.bmp", "run1_sat.bmp", 0, 0}));
    QCOMPARE(m.Panel->text(), QString(" Drawing Sat File"));
    QCOMPARE(m.CdmFileName, q(data / "run1.cdm"));
    QCOMPARE(m.HueFileName, q(data / "run1_hue.bmp"));
    QCOMPARE(m.SatFileName, q(data / "run1_sat.bmp"));
    QCOMPARE(data.file_names(), (std::vector<std::string>{"run1.cdm", "run1_hsv.png", "run1_hue.bmp", "run1_sat.bmp"}));
    QVERIFY(p.messages.isEmpty());
    QVERIFY(p.errors.isEmpty());
}

// Each stage text is painted before its work starts: nothing else would paint
// it, since no events run while the command works.
void WindowTest::stages_and_progress_while_working()
{
    test::ScratchFolder data;
    std::vector<CdmFields> lines = test::synthetic_run();
    lines.resize(1500);
    test::write_cdm_file(data / "run.cdm", lines);
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(&p.form_main()));
    QCoreApplication::processEvents();
    CommandLog log(p.form_main());
    p.open(data / "run.cdm");
    QVERIFY(p.errors.isEmpty());

    QCOMPARE(p.panel_when_asked, QString(" Loading data"));
    QCOMPARE(log.painted, (QStringList{" Loading data", " Loading Data", " Drawing Hue File", " Drawing Sat File"}));
    QCOMPARE(p.form_main().ProgressBar1->maximum(), 2); // one step a picture
    QCOMPARE(log.bar1, (QList<int>{1, 2, 0}));
    QCOMPARE(int(log.passes.size()), 3);
    const char* stages[] = {" Loading Data", " Drawing Hue File", " Drawing Sat File"};
    for (int i = 0; i < 3; ++i) {
        const CommandLog::Pass& pass = log.passes[std::size_t(i)];
        QCOMPARE(pass.stage, QString(stages[i]));
        QVERIFY2(!pass.stage_changed, stages[i]);
        QCOMPARE(pass.maximum, 60000);
        QCOMPARE(pass.highest, 1500);
        QVERIFY(pass.ended);
    }
    QCOMPARE(p.form_main().ProgressBar1->value(), 0);
    QCOMPARE(p.form_main().ProgressBar2->value(), 0);
}

void WindowTest::cancel_changes_nothing_data()
{
    QTest::addColumn<bool>("after_failed_save");
    QTest::newRow("at start") << false;
    QTest::newRow("after a save that failed") << true;
}

void WindowTest::cancel_changes_nothing()
{
    QFETCH(bool, after_failed_save);
    test::ScratchFolder data;
    test::write_cdm_file(data / "run.cdm", two_lines);
    Program p;
    if (after_failed_save) {
        // A folder in the way of the saturation picture: the command ends while
        // drawing it, with the bars where they stood.
        fs::create_directory(data.path() / "run_sat.bmp");
        p.open(data / "run.cdm");
        QCOMPARE(p.errors.size(), 1);
        QCOMPARE(p.form_main().ProgressBar1->value(), 2);
    }
    const WindowShows before = shown_by(p.form_main());
    const std::vector<std::string> files = data.file_names();
    p.open("");
    QCOMPARE(shown_by(p.form_main()), before);
    QCOMPARE(p.form_main().Panel->text(), QString(" Loading data"));
    QCOMPARE(data.file_names(), files);
    QVERIFY(p.messages.isEmpty());
    QCOMPARE(p.errors.size(), after_failed_save ? 1 : 0);
}

void WindowTest::projection_items_stay_exclusive_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("checked");
    QTest::newRow("none") << QStringList{} << "MenuSchmidt";
    QTest::newRow("Wulff") << QStringList{"MenuWulff"} << "MenuWulff";
    QTest::newRow("Wulff then Schmidt") << QStringList{"MenuWulff", "MenuSchmidt"} << "MenuSchmidt";
    QTest::newRow("Wulff twice") << QStringList{"MenuWulff", "MenuWulff"} << "MenuWulff";
    QTest::newRow("Schmidt again") << QStringList{"MenuSchmidt"} << "MenuSchmidt";
}

void WindowTest::projection_items_stay_exclusive()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, checked);
    Program p;
    TFormMain& m = p.form_main();
    for (const QString& name : clicks) {
        click_menu_item(m, m.Projection1, name == "MenuWulff" ? m.MenuWulff : m.MenuSchmidt);
        QVERIFY(!QTest::currentTestFailed());
    }
    QCOMPARE(m.MenuSchmidt->isChecked(), checked == "MenuSchmidt");
    QCOMPARE(m.MenuWulff->isChecked(), checked == "MenuWulff");
}

void WindowTest::pictures_equal_the_batch_mode_data()
{
    QTest::addColumn<bool>("wulff");
    QTest::newRow("Schmidt (Equal Area)") << false;
    QTest::newRow("Wulff (Equal Angle)") << true;
}

// The window and the batch mode give the same files for the same projection,
// and the picture window shows the saturation picture that was saved.
void WindowTest::pictures_equal_the_batch_mode()
{
    QFETCH(bool, wulff);
    std::vector<CdmFields> lines = test::synthetic_run();
    lines.resize(3000);
    test::ScratchFolder window_data, batch_data;
    test::write_cdm_file(window_data / "run.cdm", lines);
    test::write_cdm_file(batch_data / "run.cdm", lines);

    Program p;
    if (wulff)
        click_menu_item(p.form_main(), p.form_main().Projection1, p.form_main().MenuWulff);
    p.open(window_data / "run.cdm");
    QVERIFY(p.errors.isEmpty());

    std::ostringstream out, err;
    std::vector<std::string> args{batch_data / "run.cdm"};
    if (wulff)
        args.insert(args.begin(), "--wulff");
    QCOMPARE(run_batch(args, templates_folder, out, err), 0);
    for (const char* name : {"run_hue.bmp", "run_sat.bmp", "run_hsv.png"})
        QVERIFY2(test::read_bytes(window_data / name) == test::read_bytes(batch_data / name), name);

    const QImage saved(q(window_data / "run_sat.bmp"));
    QVERIFY(!saved.isNull());
    QCOMPARE(p.form_net().shown_picture().convertToFormat(QImage::Format_RGB32),
             saved.convertToFormat(QImage::Format_RGB32));
    QCOMPARE(p.form_net().Image->pixmap().size(), saved.size());

    // View chooses among the three pictures of the load, each as saved.
    TFormMain& m = p.form_main();
    const std::pair<QAction*, const char*> views[] = {
        {m.MenuViewCombined, "run_hsv.png"}, {m.MenuViewHue, "run_hue.bmp"}, {m.MenuViewSat, "run_sat.bmp"}};
    for (const auto& [item, name] : views) {
        click_menu_item(m, m.View1, item);
        QVERIFY(item->isChecked());
        const QImage file(q(window_data / name));
        QVERIFY2(!file.isNull(), name);
        QCOMPARE(p.form_net().shown_picture().convertToFormat(QImage::Format_RGB32),
                 file.convertToFormat(QImage::Format_RGB32));
    }

    // A file whose saturation picture cannot be saved (a folder in its
    // way): its names are shown and its hue picture, and View no longer
    // offers the last file's pictures.
    test::write_cdm_file(window_data / "second.cdm", two_lines);
    std::filesystem::create_directory(window_data / "second_sat.bmp");
    p.open(window_data / "second.cdm");
    QCOMPARE(p.errors.size(), 1);
    QCOMPARE(m.windowTitle(), QString("Post Processor for CDM [ second.cdm ]"));
    const QImage shown = p.form_net().shown_picture();
    click_menu_item(m, m.View1, m.MenuViewCombined);
    QCOMPARE(p.form_net().shown_picture(), shown);
    QCOMPARE(shown.size(), QSize(770, 385));
}

void WindowTest::missing_templates_data()
{
    QTest::addColumn<bool>("hue_template");
    QTest::addColumn<bool>("sat_template");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QList<int>>("bar1");
    QTest::newRow("neither") << false << false << "File RBW.bmp not found." << QStringList{} << QList<int>{};
    QTest::newRow("only GRY.bmp") << false << true << "File RBW.bmp not found." << QStringList{} << QList<int>{};
    QTest::newRow("only RBW.bmp") << true << false << "File GRY.bmp not found." << QStringList{"run_hue.bmp"}
                                  << QList<int>{1, 0};
}

void WindowTest::missing_templates()
{
    QFETCH(bool, hue_template);
    QFETCH(bool, sat_template);
    QFETCH(QString, message);
    QFETCH(QStringList, written);
    QFETCH(QList<int>, bar1);
    test::ScratchFolder program_folder, data;
    copy_templates(program_folder, hue_template, sat_template);
    test::write_cdm_file(data / "run.cdm", two_lines);
    Program p(program_folder.path().string());
    CommandLog log(p.form_main());
    p.open(data / "run.cdm");
    QCOMPARE(p.messages, QStringList{message});
    QVERIFY(p.errors.isEmpty());
    std::vector<std::string> files{"run.cdm"};
    for (const QString& w : written)
        files.push_back(w.toStdString());
    QCOMPARE(data.file_names(), files);
    QCOMPARE(log.bar1, bar1);
    QCOMPARE(p.form_main().ProgressBar1->value(), 0);
    QCOMPARE(p.form_main().ProgressBar2->value(), 0);
    QCOMPARE(p.form_main().windowTitle(), QString("Post Processor for CDM [ run.cdm ]"));
}

void WindowTest::messages_end_the_load_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // FILE stands for the file's path
    QTest::newRow("a word") << "1 2 3 4 5 6\r\n1 2 3 4 5 six\r\n"
                            << "Format error at line #2";
    QTest::newRow("a tab") << "1 2 3 4 5 6\n2 3 4 5 6 7\n3 4 5 6 7\t8\n"
                           << "Format error at line #3";
    QTest::newRow("an empty line") << "1 2 3 4 5 6\r\n\r\n3 4 5 6 7 8\r\n"
                                   << "Format error at line #2";
    QTest::newRow("more lines than the table holds")
        << QString("1 2 3 4 5 6\r\n").repeated(60001)
        << "File FILE has more than 60000 lines; a CDM result file has at most 60000.";
}

// The program's own messages that end the load: a plain box, nothing drawn,
// and the window as it was.
void WindowTest::messages_end_the_load()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    test::ScratchFolder data;
    test::write_text_file(data / "bad.cdm", text.toStdString());
    Program p;
    const WindowShows before = shown_by(p.form_main());
    p.open(data / "bad.cdm");
    QCOMPARE(p.messages, QStringList{message.replace("FILE", q(data / "bad.cdm"))});
    QVERIFY(p.errors.isEmpty());
    QCOMPARE(shown_by(p.form_main()), before);
    QCOMPARE(data.file_names(), std::vector<std::string>{"bad.cdm"});
}

void WindowTest::other_errors_end_the_command_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error"); // a part of the error's text
    QTest::addColumn<QString>("stage");
    QTest::addColumn<int>("bar1");
    QTest::addColumn<bool>("names_shown");
    QTest::newRow("file not readable") << "absent"
                                       << "could not be opened"
                                       << " Loading Data" << 0 << false;
    QTest::newRow("all fitness equal") << "flat"
                                       << "division by zero"
                                       << " Loading Data" << 0 << false;
    QTest::newRow("template not a bitmap") << "template"
                                           << "RBW.bmp is not a bitmap"
                                           << " Drawing Hue File" << 0 << true;
    QTest::newRow("template too tall") << "tall"
                                       << "RBW.bmp is 28248 pixels high; a template may be at most 28247"
                                       << " Drawing Hue File" << 0 << true;
    QTest::newRow("picture not writable") << "unwritable"
                                          << "run_sat.bmp could not be written"
                                          << " Drawing Sat File" << 2 << true;
}

// The error box tells what went wrong; the windows keep what they showed at
// that moment, and the program goes on: once the fault is gone, the next open
// works.
void WindowTest::other_errors_end_the_command()
{
    QFETCH(QString, fault);
    QFETCH(QString, error);
    QFETCH(QString, stage);
    QFETCH(int, bar1);
    QFETCH(bool, names_shown);
    test::ScratchFolder program_folder, data;
    copy_templates(program_folder);
    if (fault == "flat")
        test::write_cdm_file(data / "run.cdm", {{1, 2, 3, 4, 5, 7}, {5, 6, 7, 8, 9, 7}});
    else if (fault != "absent")
        test::write_cdm_file(data / "run.cdm", two_lines);
    if (fault == "template")
        test::write_text_file(program_folder / "RBW.bmp", "BM");
    if (fault == "tall")
        test::write_template(program_folder / "RBW.bmp", 8, 28248, 4);
    if (fault == "unwritable")
        fs::create_directory(data.path() / "run_sat.bmp");

    Program p(program_folder.path().string());
    p.open(data / "run.cdm");
    QCOMPARE(p.errors.size(), 1);
    QVERIFY2(p.errors[0].contains(error), qPrintable(p.errors[0]));
    QVERIFY(p.messages.isEmpty());
    QCOMPARE(p.form_main().Panel->text(), stage);
    QCOMPARE(p.form_main().ProgressBar1->value(), bar1);
    QCOMPARE(p.form_main().windowTitle(), names_shown ? QString("Post Processor for CDM [ run.cdm ]")
                                                      : QString(" Tarsel Method Intermediate Processor"));
    QVERIFY(!fs::exists(data.path() / "run_hue.bmp") || fault == "unwritable");

    copy_templates(program_folder);
    test::write_cdm_file(data / "good.cdm", two_lines);
    p.open(data / "good.cdm");
    QCOMPARE(p.errors.size(), 1);
    QVERIFY(fs::exists(data.path() / "good_hue.bmp"));
    QVERIFY(fs::exists(data.path() / "good_sat.bmp"));
    QCOMPARE(p.form_main().windowTitle(), QString("Post Processor for CDM [ good.cdm ]"));
}

void WindowTest::real_open_dialog_data()
{
    QTest::addColumn<bool>("choose");
    QTest::newRow("cancelled") << false;
    QTest::newRow("run.cdm chosen") << true;
}

// Ctrl+O with the window's own open dialog, answered from a timer as a person
// would answer it.
void WindowTest::real_open_dialog()
{
    QFETCH(bool, choose);
    test::ScratchFolder data;
    test::write_cdm_file(data / "run.cdm", two_lines);
    Program p;
    p.form_net().choose_cdm_file = p.real_chooser;
    QStringList filters;
    QString panel;
    bool modal = false;
    ModalAnswer answer([&](QWidget* modal_widget) {
        auto* dialog = qobject_cast<QFileDialog*>(modal_widget);
        if (dialog == nullptr)
            return false;
        filters = dialog->nameFilters();
        modal = dialog->isModal();
        panel = p.form_main().Panel->text();
        if (choose) {
            // Typed into the file name field, then Open.
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            if (name == nullptr)
                return false;
            name->setText(q(data / "run.cdm"));
            QMetaObject::invokeMethod(dialog, "accept");
        } else {
            dialog->reject();
        }
        return true;
    });
    p.form_main().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&p.form_main()));
    QTest::keyClick(&p.form_main(), Qt::Key_O, Qt::ControlModifier);
    QVERIFY(answer.answered());
    QVERIFY(!answer.stuck());
    QCOMPARE(filters, QStringList{"CDM file (*.cdm)"});
    QVERIFY(modal);
    QCOMPARE(panel, QString(" Loading data"));
    QVERIFY(p.errors.isEmpty());
    if (choose) {
        QCOMPARE(data.file_names(), (std::vector<std::string>{"run.cdm", "run_hsv.png", "run_hue.bmp", "run_sat.bmp"}));
        QCOMPARE(p.form_main().Panel->text(), QString(" Drawing Sat File"));
    } else {
        QCOMPARE(data.file_names(), std::vector<std::string>{"run.cdm"});
        QCOMPARE(p.form_main().Panel->text(), QString(" Loading data"));
    }
}

void WindowTest::real_message_boxes_data()
{
    QTest::addColumn<QString>("cdm");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("text"); // a part of the box's text
    QTest::newRow("format error: a plain message") << "1 2 3 4 5 6\n1 2 x 4 5 6\n"
                                                   << false << "Format error at line #2";
    QTest::newRow("equal fitness: the error box") << "1 2 3 4 5 6\n2 3 4 5 6 6\n" << true << "division by zero";
}

// The boxes the program shows by itself: captioned "TarselIP", one OK
// button, a critical icon only for errors.
void WindowTest::real_message_boxes()
{
    QFETCH(QString, cdm);
    QFETCH(bool, error);
    QFETCH(QString, text);
    test::ScratchFolder data;
    test::write_text_file(data / "run.cdm", cdm.toStdString());
    Program p;
    p.form_main().show_message_box = p.real_message_box;
    p.form_main().show_error_box = p.real_error_box;
    QString title, shown_text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool modal = false;
    ModalAnswer answer([&](QWidget* modal_widget) {
        auto* box = qobject_cast<QMessageBox*>(modal_widget);
        if (box == nullptr)
            return false;
        title = box->windowTitle();
        shown_text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        modal = box->isModal();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        return true;
    });
    p.open(data / "run.cdm");
    QVERIFY(answer.answered());
    QVERIFY(!answer.stuck());
    QCOMPARE(title, QString("TarselIP"));
    QVERIFY2(shown_text.contains(text), qPrintable(shown_text));
    QCOMPARE(icon, error ? QMessageBox::Critical : QMessageBox::NoIcon);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(modal);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void WindowTest::about_box_data()
{
    QTest::addColumn<bool>("enter");
    QTest::newRow("OK clicked") << false;
    QTest::newRow("Enter pressed") << true;
}

void WindowTest::about_box()
{
    QFETCH(bool, enter);
    Program p;
    TFormMain& m = p.form_main();
    TAboutBox& about = p.about_box();
    click_menu_item(m, m.Menu_Help, m.Menu_About);
    QVERIFY(about.isVisible());
    QVERIFY(!about.ProgramIcon->pixmap().isNull());
    QVERIFY(!about.isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    const QPoint at = about.pos();
    QCOMPARE(at, about.screen()->availableGeometry().center() - QPoint(about.width() / 2, about.height() / 2));

    // The main window stays usable, and showing the box again changes nothing.
    click_menu_item(m, m.Projection1, m.MenuWulff);
    QVERIFY(m.MenuWulff->isChecked());
    click_menu_item(m, m.Menu_Help, m.Menu_About);
    QVERIFY(about.isVisible());
    QCOMPARE(about.pos(), at);

    // The memo takes no typing.
    const QString memo = about.Memo1->toPlainText();
    QTest::keyClicks(about.Memo1, "typed");
    QTest::keyClick(about.Memo1, Qt::Key_Backspace);
    QTest::keyClick(about.Memo1, Qt::Key_Delete);
    QCOMPARE(about.Memo1->toPlainText(), memo);

    if (enter)
        QTest::keyClick(about.Memo1, Qt::Key_Return); // the memo passes it on to the default button
    else
        QTest::mouseClick(about.OKButton, Qt::LeftButton);
    QVERIFY(!about.isVisible());
    QVERIFY(m.isVisible());
}

void WindowTest::closed_picture_window_still_draws()
{
    test::ScratchFolder data;
    test::write_cdm_file(data / "run.cdm", two_lines);
    Program p;
    QVERIFY(p.form_net().close());
    QVERIFY(!p.form_net().isVisible());
    p.open(data / "run.cdm");
    QVERIFY(p.errors.isEmpty());
    QCOMPARE(data.file_names(), (std::vector<std::string>{"run.cdm", "run_hsv.png", "run_hue.bmp", "run_sat.bmp"}));
    QVERIFY(!p.form_net().isVisible());
    QCOMPARE(p.form_net().shown_picture().size(), QSize(770, 385));
}

// TarselIP FILE.cdm: the command on that file, with no dialog; a name
// relative to the working folder is made whole.
void WindowTest::file_given_at_start()
{
    test::ScratchFolder data;
    test::write_cdm_file(data / "run.cdm", two_lines);
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(q(data.path().string())));
    Program p;
    const bool saved = p.form_main().open_file("run.cdm");
    QDir::setCurrent(before);
    QVERIFY(saved);
    QCOMPARE(p.asked, 0);
    QCOMPARE(p.form_main().CdmFileName, q(data / "run.cdm"));
    QCOMPARE(p.form_main().windowTitle(), QString("Post Processor for CDM [ run.cdm ]"));
    QCOMPARE(data.file_names(), (std::vector<std::string>{"run.cdm", "run_hsv.png", "run_hue.bmp", "run_sat.bmp"}));
}

// A character the font lacks, here in the file's name, which titles the
// combined picture: the window's open tells it on standard error, once a
// run, and the pictures are saved as usual.
void WindowTest::missing_glyphs_told_on_standard_error()
{
    test::ScratchFolder data;
    const std::string name = "site \U000F0000";
    test::write_cdm_file(data / (name + ".cdm"), two_lines);
    Program p;
    std::ostringstream told;
    std::streambuf* const standard_error = std::cerr.rdbuf(told.rdbuf());
    const bool first = p.form_main().open_file(q(data / (name + ".cdm")));
    const std::string after_first = told.str();
    const bool second = p.form_main().open_file(q(data / (name + ".cdm")));
    std::cerr.rdbuf(standard_error);
    QVERIFY(first && second);
    QVERIFY(p.errors.isEmpty());
    QCOMPARE(told.str(), after_first);
    QCOMPARE(after_first, std::string("TarselIP: warning: the fonts found have no glyph for \U000F0000 (U+F0000): the "
                                      "pictures show boxes in their place (install fonts-dejavu-core)\n"));
    QCOMPARE(data.file_names(),
             (std::vector<std::string>{name + ".cdm", name + "_hsv.png", name + "_hue.bmp", name + "_sat.bmp"}));
}

void WindowTest::program_ends_data()
{
    QTest::addColumn<bool>("exit_item");
    QTest::newRow("File > Exit") << true;
    QTest::newRow("main window closed") << false;
}

// Ends the event loop, with the picture window and the About box still open.
void WindowTest::program_ends()
{
    QFETCH(bool, exit_item);
    Program p;
    p.form_main().Menu_AboutClick();
    QVERIFY(p.form_net().isVisible());
    QVERIFY(p.about_box().isVisible());
    QTimer guard; // only so that a fault ends the test instead of hanging it
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(60000);
    QTimer::singleShot(0, &p.form_main(), [&p, exit_item] {
        if (exit_item)
            click_menu_item(p.form_main(), p.form_main().Menu_File, p.form_main().Action_Exit);
        else
            p.form_main().close();
    });
    QCOMPARE(QCoreApplication::exec(), 0);
}

} // namespace tarsel::ip

int main(int argc, char** argv)
{
    // The tests need no display unless told otherwise.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tarsel::ip::WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
