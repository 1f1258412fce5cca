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
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "batch.h"
#include "main.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kTemplates = TARSEL_TEMPLATES_DIR;

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Two lines of a result file with different fitness: the smallest file that
// draws.
const std::vector<test::CdmLine> kTwoLines = {{1, 2, 3, 4, 5, 0}, {100, 20, 300, 40, 9, 8}};

void CopyTemplates(const test::ScratchFolder& folder, bool hue = true, bool sat = true)
{
    const auto copy = fs::copy_options::overwrite_existing;
    if (hue)
        fs::copy_file(kTemplates + "/RBW.bmp", folder.Path() / "RBW.bmp", copy);
    if (sat)
        fs::copy_file(kTemplates + "/GRY.bmp", folder.Path() / "GRY.bmp", copy);
}

// The windows of one program start, with the open dialog and the two boxes
// answered by the test: the dialog gives Answer (empty: the user cancelled),
// the boxes record their texts.
class Program {
    std::unique_ptr<TarselIPWindows> windows_; // first: the members below copy from it

public:
    explicit Program(const std::string& programFolder = kTemplates)
        : windows_(std::make_unique<TarselIPWindows>(Q(programFolder))), RealChooser(Net().ChooseCdmFile),
          RealMessageBox(Main().ShowMessageBox), RealErrorBox(Main().ShowErrorBox)
    {
        Main().ShowMessageBox = [this](const QString& text) { Messages << text; };
        Main().ShowErrorBox = [this](const QString& text) { Errors << text; };
        Net().ChooseCdmFile = [this] {
            ++Asked;
            PanelWhenAsked = Main().Panel->text();
            return Answer;
        };
        windows_->Show();
    }

    TFormMain& Main() { return windows_->FormMain; }
    TFormNet& Net() { return windows_->FormNet; }
    TAboutBox& About() { return windows_->AboutBox; }

    // File > Open answered with path, through the action the menu item is.
    void Open(const std::string& path)
    {
        Answer = Q(path);
        Main().Action_Open->trigger();
    }

    // The forms' own dialog and boxes, for the tests that answer them.
    const std::function<QString()> RealChooser;
    const std::function<void(const QString&)> RealMessageBox, RealErrorBox;

    QString Answer;
    QStringList Messages, Errors;
    int Asked = 0;
    QString PanelWhenAsked;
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
                    lastAnswered_ = modal;
                }
            } else if (modal == lastAnswered_) {
                stuck_ = true;
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
            }
        });
        timer_.start(5);
    }
    bool Answered() const { return answered_; }
    bool Stuck() const { return stuck_; }

private:
    std::function<bool(QWidget*)> answer_;
    QTimer timer_;
    bool answered_ = false;
    QPointer<QWidget> lastAnswered_; // null once the dialog is gone
    bool stuck_ = false;
};

// What the main window shows apart from the stage text.
struct Shown {
    QString Caption, Status0, Status1;
    int Bar1, Bar2;
    bool operator==(const Shown&) const = default;
};
char* toString(const Shown& s)
{
    return QTest::toString(QString("caption '%1', status panels '%2' '%3', bars %4 %5")
                               .arg(s.Caption, s.Status0, s.Status1)
                               .arg(s.Bar1)
                               .arg(s.Bar2));
}
Shown ShownBy(TFormMain& m)
{
    return {m.windowTitle(), m.StatusPanels[0]->text(), m.StatusPanels[1]->text(), m.ProgressBar1->value(),
            m.ProgressBar2->value()};
}

// Clicks a menu of the menu bar open, then clicks its item.
void ClickMenuItem(TFormMain& window, QMenu* menu, QAction* item)
{
    QMenuBar* bar = window.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    QVERIFY2(QTest::qWaitForWindowExposed(menu), qPrintable(menu->title() + " did not open"));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

// The object of the three windows with that name.
QObject* Named(Program& p, const QString& name)
{
    for (QWidget* window : std::initializer_list<QWidget*>{&p.Main(), &p.Net(), &p.About()}) {
        if (window->objectName() == name)
            return window;
        if (QObject* found = window->findChild<QObject*>(name))
            return found;
    }
    return nullptr;
}

// Records, for the length of a command, what the panel says each time it is
// painted and how the two bars move.
class CommandLog : public QObject {
public:
    explicit CommandLog(TFormMain& m) : m_(m)
    {
        m.Panel->installEventFilter(this);
        connect(m.ProgressBar1, &QProgressBar::valueChanged, this, [this](int v) { Bar1 << v; });
        connect(m.ProgressBar2, &QProgressBar::valueChanged, this, [this](int v) {
            // A pass of ProgressBar2 runs from 1 up and back to 0; note the stage
            // text, the bar's maximum and the highest position of each pass.
            if (Passes.empty() || Passes.back().Ended)
                Passes.push_back({m_.Panel->text(), m_.ProgressBar2->maximum(), 0});
            Pass& pass = Passes.back();
            if (v == 0)
                pass.Ended = true;
            if (v > pass.Highest)
                pass.Highest = v;
            if (m_.Panel->text() != pass.Stage)
                pass.StageChanged = true;
        });
    }
    struct Pass {
        QString Stage;
        int Maximum = 0, Highest = 0;
        bool Ended = false, StageChanged = false;
    };
    QStringList Painted;
    QList<int> Bar1;
    std::vector<Pass> Passes;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_.Panel && event->type() == QEvent::Paint &&
            (Painted.isEmpty() || Painted.back() != m_.Panel->text()))
            Painted << m_.Panel->text();
        return false;
    }

private:
    TFormMain& m_;
};

} // namespace

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void controlsAtStart_data();
    void controlsAtStart();
    void layoutAtStart_data();
    void layoutAtStart();
    void menusAtStart();
    void openFromTheMenuOrCtrlO_data();
    void openFromTheMenuOrCtrlO();
    void stagesAndProgressWhileWorking();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void projectionItemsStayExclusive_data();
    void projectionItemsStayExclusive();
    void picturesEqualTheBatchMode_data();
    void picturesEqualTheBatchMode();
    void missingTemplates_data();
    void missingTemplates();
    void formatErrors_data();
    void formatErrors();
    void otherErrorsEndTheCommand_data();
    void otherErrorsEndTheCommand();
    void realOpenDialog_data();
    void realOpenDialog();
    void realMessageBoxes_data();
    void realMessageBoxes();
    void aboutBox_data();
    void aboutBox();
    void closedPictureWindowStillDraws();
    void fileGivenAtStart();
    void programEnds_data();
    void programEnds();
};

void WindowTest::controlsAtStart_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("expected");
    const char* rows[][3] = {
        {"FormMain", "windowTitle", " Tarsel Method Intermediate Processor"},
        {"FormNet", "windowTitle", "Load RBW"},
        {"AboutBox", "windowTitle", "About This Application"},
        {"AboutBox", "visible", "false"},
        {"AboutBox", "modal", "false"},
        {"Panel", "text", ""},
        {"StatusPanel0", "text", ""},
        {"StatusPanel1", "text", ""},
        {"ProgressBar1", "minimum", "0"},
        {"ProgressBar1", "maximum", "2"},
        {"ProgressBar1", "value", "0"},
        {"ProgressBar2", "minimum", "0"},
        {"ProgressBar2", "maximum", "3"},
        {"ProgressBar2", "value", "0"},
        {"Action_Open", "text", "&Open"},
        {"Action_Open", "shortcut", "Ctrl+O"},
        {"Action_Exit", "text", "E&xit"},
        {"Menu_File", "title", "&File"},
        {"Edit1", "title", "Edit"},
        {"Edit1", "enabled", "false"},
        {"Projection1", "title", "&Projection"},
        {"MenuSchmidt", "text", "&Schmidt (Equal Area)"},
        {"MenuSchmidt", "checked", "true"},
        {"MenuWulff", "text", "&Wulff (Equal Angle)"},
        {"MenuWulff", "checked", "false"},
        {"Menu_Help", "title", "&Help"},
        {"Menu_About", "text", "&About"},
        {"Image", "scaledContents", "true"},
        {"OpenDialog1", "fileMode", "ExistingFile"},
        {"Label_ProductName", "text", "Intermediary Processor for"},
        {"Version", "text", "Tarsel Method"},
        {"Comments", "text", "Version 1.0"},
        {"Comments", "wordWrap", "true"},
        {"Maker", "text", "The Tarsel toolkit project"},
        {"Memo1", "readOnly", "true"},
        {"Memo1", "frameShape", "NoFrame"},
        {"OKButton", "text", "OK"},
        {"OKButton", "default", "true"},
    };
    for (const auto& r : rows)
        QTest::addRow("%s.%s", r[0], r[1]) << r[0] << r[1] << r[2];
}

void WindowTest::controlsAtStart()
{
    QFETCH(QString, object);
    QFETCH(QString, property);
    QFETCH(QString, expected);
    Program p;
    const QObject* o = Named(p, object);
    QVERIFY2(o != nullptr, qPrintable("no object named " + object));
    const QMetaProperty meta = o->metaObject()->property(o->metaObject()->indexOfProperty(qPrintable(property)));
    QVERIFY2(meta.isValid(), qPrintable(object + " has no property " + property));
    const QVariant value = meta.read(o);
    const QString actual = meta.isEnumType() ? QString(meta.enumerator().valueToKey(value.toInt())) : value.toString();
    QCOMPARE(actual, expected);
}

void WindowTest::layoutAtStart_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QRect>("geometry"); // in its parent; of a window: its place and client area
    QTest::addColumn<int>("fontPixels"); // 0: not checked
    QTest::newRow("FormMain") << "FormMain" << QRect(190, 566, 0, 0) << 13;
    QTest::newRow("Panel") << "Panel" << QRect(0, -1, 519, 44) << 0;
    QTest::newRow("ProgressBar1") << "ProgressBar1" << QRect(360, 8, 150, 10) << 0;
    QTest::newRow("ProgressBar2") << "ProgressBar2" << QRect(360, 24, 150, 10) << 0;
    QTest::newRow("StatusBar1") << "StatusBar1" << QRect(0, -1, 519, 19) << 0;
    QTest::newRow("StatusPanel0") << "StatusPanel0" << QRect(0, 0, 250, 19) << 0;
    QTest::newRow("StatusPanel1") << "StatusPanel1" << QRect(250, 0, 250, 19) << 0;
    QTest::newRow("FormNet") << "FormNet" << QRect(10, 99, 773, 389) << 12;
    QTest::newRow("Image") << "Image" << QRect(0, 0, 770, 385) << 0;
    QTest::newRow("AboutBox") << "AboutBox" << QRect(-1, -1, 256, 218) << 12;
    QTest::newRow("Panel1") << "Panel1" << QRect(0, 0, 257, 105) << 0;
    QTest::newRow("ProgramIcon") << "ProgramIcon" << QRect(24, 32, 32, 32) << 0;
    QTest::newRow("Label_ProductName") << "Label_ProductName" << QRect(48, 8, 0, 0) << 16;
    QTest::newRow("Version") << "Version" << QRect(90, 32, 0, 0) << 16;
    QTest::newRow("Comments") << "Comments" << QRect(104, 56, 0, 0) << 0;
    QTest::newRow("Maker") << "Maker" << QRect(23, 80, 222, 15) << 0;
    QTest::newRow("Memo1") << "Memo1" << QRect(0, 112, 257, 65) << 0;
    QTest::newRow("OKButton") << "OKButton" << QRect(95, 188, 75, 25) << 0;
}

// Coordinates given as -1 and sizes given as 0 are left to the layout.
void WindowTest::layoutAtStart()
{
    QFETCH(QString, object);
    QFETCH(QRect, geometry);
    QFETCH(int, fontPixels);
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(&p.Main()));
    auto* w = qobject_cast<QWidget*>(Named(p, object));
    QVERIFY(w != nullptr);
    // A window's place is that of its frame; its size that of its client area.
    const QRect g = w->isWindow() ? QRect(w->pos(), w->size()) : w->geometry();
    if (geometry.x() >= 0)
        QCOMPARE(g.x(), geometry.x());
    if (geometry.y() >= 0)
        QCOMPARE(g.y(), geometry.y());
    if (geometry.width() > 0)
        QCOMPARE(g.width(), geometry.width());
    if (geometry.height() > 0)
        QCOMPARE(g.height(), geometry.height());
    if (w->isWindow()) {
        QCOMPARE(w->minimumSize(), w->maximumSize()); // not resizable
        QVERIFY(!w->windowIcon().isNull());
    }
    if (fontPixels > 0) {
        QCOMPARE(w->font().family(), QString("Arial"));
        QCOMPARE(w->font().pixelSize(), fontPixels);
    }
}

void WindowTest::menusAtStart()
{
    Program p;
    TFormMain& m = p.Main();
    QStringList top;
    for (QAction* a : m.MainMenu1->actions())
        top << a->text();
    QCOMPARE(top, (QStringList{"&File", "Edit", "&Projection", "&Help"}));
    QCOMPARE(m.Menu_File->actions().size(), 3);
    QCOMPARE(m.Menu_File->actions()[0], m.Action_Open);
    QVERIFY(m.Menu_File->actions()[1]->isSeparator());
    QCOMPARE(m.Menu_File->actions()[2], m.Action_Exit);
    QVERIFY(m.Edit1->actions().isEmpty());
    QVERIFY(!m.Edit1->menuAction()->isEnabled());
    QCOMPARE(m.Projection1->actions(), (QList<QAction*>{m.MenuSchmidt, m.MenuWulff}));
    QCOMPARE(m.MenuSchmidt->actionGroup(), m.MenuWulff->actionGroup());
    QVERIFY(m.MenuSchmidt->actionGroup()->isExclusive());
    QCOMPARE(m.Menu_Help->actions(), QList<QAction*>{m.Menu_About});
    QCOMPARE(m.Action_Open->parent(), m.ActionList1);
    QCOMPARE(m.Action_Exit->parent(), m.ActionList1);
    QCOMPARE(p.Net().OpenDialog1->nameFilters(), QStringList{"CDM file (*.cdm)"});
    QVERIFY(!p.About().ProgramIcon->pixmap().isNull());

    // The memo holds its five lines as they are, trailing blanks included.
    QCOMPARE(p.About().Memo1->toPlainText().split('\n'),
             (QStringList{"This program read outputs of the main ", "processor Tarsel.exe and makes two bitmap ",
                          "files: hue and saturation files. They are ", "combined by a Painting software to visualize",
                          "the object function of stress inversioin. "}));
}

void WindowTest::openFromTheMenuOrCtrlO_data()
{
    QTest::addColumn<bool>("shortcut");
    QTest::newRow("File > Open") << false;
    QTest::newRow("Ctrl+O") << true;
}

void WindowTest::openFromTheMenuOrCtrlO()
{
    QFETCH(bool, shortcut);
    test::ScratchFolder data;
    test::WriteCdmFile(data / "run1.cdm", kTwoLines);
    Program p;
    TFormMain& m = p.Main();
    p.Answer = Q(data / "run1.cdm");
    if (shortcut) {
        m.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m));
        QTest::keyClick(&m, Qt::Key_O, Qt::ControlModifier);
    } else {
        ClickMenuItem(m, m.Menu_File, m.Action_Open);
    }
    QCOMPARE(p.Asked, 1);
    QCOMPARE(p.PanelWhenAsked, QString(" Loading data"));
    QCOMPARE(ShownBy(m), (Shown{"Post Processor for CDM [ run1.cdm ]", "run1_hue.bmp", "run1_sat.bmp", 0, 0}));
    QCOMPARE(m.Panel->text(), QString(" Drawing Sat File"));
    QCOMPARE(m.CdmFileName, Q(data / "run1.cdm"));
    QCOMPARE(m.HueFileName, Q(data / "run1_hue.bmp"));
    QCOMPARE(m.SatFileName, Q(data / "run1_sat.bmp"));
    QCOMPARE(data.FileNames(), (std::vector<std::string>{"run1.cdm", "run1_hue.bmp", "run1_sat.bmp"}));
    QVERIFY(p.Messages.isEmpty());
    QVERIFY(p.Errors.isEmpty());
}

// Each stage text is painted before its work starts: nothing else would paint
// it, since no events run while the command works.
void WindowTest::stagesAndProgressWhileWorking()
{
    test::ScratchFolder data;
    std::vector<test::CdmLine> lines = test::SyntheticRun();
    lines.resize(1500);
    test::WriteCdmFile(data / "run.cdm", lines);
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(&p.Main()));
    QCoreApplication::processEvents();
    CommandLog log(p.Main());
    p.Open(data / "run.cdm");
    QVERIFY(p.Errors.isEmpty());

    QCOMPARE(p.PanelWhenAsked, QString(" Loading data"));
    QCOMPARE(log.Painted, (QStringList{" Loading data", " Loading Data", " Drawing Hue File", " Drawing Sat File"}));
    QCOMPARE(log.Bar1, (QList<int>{1, 2, 0}));
    QCOMPARE(int(log.Passes.size()), 3);
    const char* stages[] = {" Loading Data", " Drawing Hue File", " Drawing Sat File"};
    for (int i = 0; i < 3; ++i) {
        const CommandLog::Pass& pass = log.Passes[std::size_t(i)];
        QCOMPARE(pass.Stage, QString(stages[i]));
        QVERIFY2(!pass.StageChanged, stages[i]);
        QCOMPARE(pass.Maximum, 60000);
        QCOMPARE(pass.Highest, 1500);
        QVERIFY(pass.Ended);
    }
    QCOMPARE(p.Main().ProgressBar1->value(), 0);
    QCOMPARE(p.Main().ProgressBar2->value(), 0);
}

void WindowTest::cancelChangesNothing_data()
{
    QTest::addColumn<bool>("afterFailedSave");
    QTest::newRow("at start") << false;
    QTest::newRow("after a save that failed") << true;
}

void WindowTest::cancelChangesNothing()
{
    QFETCH(bool, afterFailedSave);
    test::ScratchFolder data;
    test::WriteCdmFile(data / "run.cdm", kTwoLines);
    Program p;
    if (afterFailedSave) {
        // A folder in the way of the saturation picture: the command ends while
        // drawing it, with the bars where they stood.
        fs::create_directory(data.Path() / "run_sat.bmp");
        p.Open(data / "run.cdm");
        QCOMPARE(p.Errors.size(), 1);
        QCOMPARE(p.Main().ProgressBar1->value(), 2);
    }
    const Shown before = ShownBy(p.Main());
    const std::vector<std::string> files = data.FileNames();
    p.Open("");
    QCOMPARE(ShownBy(p.Main()), before);
    QCOMPARE(p.Main().Panel->text(), QString(" Loading data"));
    QCOMPARE(data.FileNames(), files);
    QVERIFY(p.Messages.isEmpty());
    QCOMPARE(p.Errors.size(), afterFailedSave ? 1 : 0);
}

void WindowTest::projectionItemsStayExclusive_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("checked");
    QTest::newRow("none") << QStringList{} << "MenuSchmidt";
    QTest::newRow("Wulff") << QStringList{"MenuWulff"} << "MenuWulff";
    QTest::newRow("Wulff then Schmidt") << QStringList{"MenuWulff", "MenuSchmidt"} << "MenuSchmidt";
    QTest::newRow("Wulff twice") << QStringList{"MenuWulff", "MenuWulff"} << "MenuWulff";
    QTest::newRow("Schmidt again") << QStringList{"MenuSchmidt"} << "MenuSchmidt";
}

void WindowTest::projectionItemsStayExclusive()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, checked);
    Program p;
    TFormMain& m = p.Main();
    for (const QString& name : clicks) {
        ClickMenuItem(m, m.Projection1, name == "MenuWulff" ? m.MenuWulff : m.MenuSchmidt);
        QVERIFY(!QTest::currentTestFailed());
    }
    QCOMPARE(m.MenuSchmidt->isChecked(), checked == "MenuSchmidt");
    QCOMPARE(m.MenuWulff->isChecked(), checked == "MenuWulff");
}

void WindowTest::picturesEqualTheBatchMode_data()
{
    QTest::addColumn<bool>("wulff");
    QTest::newRow("Schmidt (Equal Area)") << false;
    QTest::newRow("Wulff (Equal Angle)") << true;
}

// The window and the batch mode give the same files for the same projection,
// and the picture window shows the saturation picture that was saved.
void WindowTest::picturesEqualTheBatchMode()
{
    QFETCH(bool, wulff);
    std::vector<test::CdmLine> lines = test::SyntheticRun();
    lines.resize(3000);
    test::ScratchFolder windowData, batchData;
    test::WriteCdmFile(windowData / "run.cdm", lines);
    test::WriteCdmFile(batchData / "run.cdm", lines);

    Program p;
    if (wulff)
        ClickMenuItem(p.Main(), p.Main().Projection1, p.Main().MenuWulff);
    p.Open(windowData / "run.cdm");
    QVERIFY(p.Errors.isEmpty());

    std::ostringstream out, err;
    std::vector<std::string> args{batchData / "run.cdm"};
    if (wulff)
        args.insert(args.begin(), "--wulff");
    QCOMPARE(RunBatch(args, kTemplates, out, err), 0);
    for (const char* name : {"run_hue.bmp", "run_sat.bmp"})
        QVERIFY2(test::ReadBytes(windowData / name) == test::ReadBytes(batchData / name), name);

    const QImage saved(Q(windowData / "run_sat.bmp"));
    QVERIFY(!saved.isNull());
    QCOMPARE(p.Net().ShownPicture().convertToFormat(QImage::Format_RGB32), saved.convertToFormat(QImage::Format_RGB32));
    QCOMPARE(p.Net().Image->pixmap().size(), saved.size());
}

void WindowTest::missingTemplates_data()
{
    QTest::addColumn<bool>("hueTemplate");
    QTest::addColumn<bool>("satTemplate");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QList<int>>("bar1");
    QTest::newRow("neither") << false << false << "File RBW.bmp not found." << QStringList{} << QList<int>{};
    QTest::newRow("only GRY.bmp") << false << true << "File RBW.bmp not found." << QStringList{} << QList<int>{};
    QTest::newRow("only RBW.bmp") << true << false << "File GRY.bmp not found." << QStringList{"run_hue.bmp"}
                                  << QList<int>{1, 0};
}

void WindowTest::missingTemplates()
{
    QFETCH(bool, hueTemplate);
    QFETCH(bool, satTemplate);
    QFETCH(QString, message);
    QFETCH(QStringList, written);
    QFETCH(QList<int>, bar1);
    test::ScratchFolder programFolder, data;
    CopyTemplates(programFolder, hueTemplate, satTemplate);
    test::WriteCdmFile(data / "run.cdm", kTwoLines);
    Program p(programFolder.Path().string());
    CommandLog log(p.Main());
    p.Open(data / "run.cdm");
    QCOMPARE(p.Messages, QStringList{message});
    QVERIFY(p.Errors.isEmpty());
    std::vector<std::string> files{"run.cdm"};
    for (const QString& w : written)
        files.push_back(w.toStdString());
    QCOMPARE(data.FileNames(), files);
    QCOMPARE(log.Bar1, bar1);
    QCOMPARE(p.Main().ProgressBar1->value(), 0);
    QCOMPARE(p.Main().ProgressBar2->value(), 0);
    QCOMPARE(p.Main().windowTitle(), QString("Post Processor for CDM [ run.cdm ]"));
}

void WindowTest::formatErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("a word") << "1 2 3 4 5 6\r\n1 2 3 4 5 six\r\n"
                            << "Format error at line #2";
    QTest::newRow("a tab") << "1 2 3 4 5 6\n2 3 4 5 6 7\n3 4 5 6 7\t8\n"
                           << "Format error at line #3";
    QTest::newRow("an empty line") << "1 2 3 4 5 6\r\n\r\n3 4 5 6 7 8\r\n"
                                   << "Format error at line #2";
}

void WindowTest::formatErrors()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    test::ScratchFolder data;
    test::WriteTextFile(data / "bad.cdm", text.toStdString());
    Program p;
    const Shown before = ShownBy(p.Main());
    p.Open(data / "bad.cdm");
    QCOMPARE(p.Messages, QStringList{message});
    QVERIFY(p.Errors.isEmpty());
    QCOMPARE(ShownBy(p.Main()), before);
    QCOMPARE(data.FileNames(), std::vector<std::string>{"bad.cdm"});
}

void WindowTest::otherErrorsEndTheCommand_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error"); // a part of the error's text
    QTest::addColumn<QString>("stage");
    QTest::addColumn<int>("bar1");
    QTest::addColumn<bool>("namesShown");
    QTest::newRow("file not readable") << "absent"
                                       << "could not be opened"
                                       << " Loading Data" << 0 << false;
    QTest::newRow("all fitness equal") << "flat"
                                       << "division by zero"
                                       << " Loading Data" << 0 << false;
    QTest::newRow("template not a bitmap") << "template"
                                           << "RBW.bmp is not a bitmap"
                                           << " Drawing Hue File" << 0 << true;
    QTest::newRow("picture not writable") << "unwritable"
                                          << "run_sat.bmp could not be written"
                                          << " Drawing Sat File" << 2 << true;
}

// The error box tells what went wrong; the windows keep what they showed at
// that moment, and the program goes on: once the fault is gone, the next open
// works.
void WindowTest::otherErrorsEndTheCommand()
{
    QFETCH(QString, fault);
    QFETCH(QString, error);
    QFETCH(QString, stage);
    QFETCH(int, bar1);
    QFETCH(bool, namesShown);
    test::ScratchFolder programFolder, data;
    CopyTemplates(programFolder);
    if (fault == "flat")
        test::WriteCdmFile(data / "run.cdm", {{1, 2, 3, 4, 5, 7}, {5, 6, 7, 8, 9, 7}});
    else if (fault != "absent")
        test::WriteCdmFile(data / "run.cdm", kTwoLines);
    if (fault == "template")
        test::WriteTextFile(programFolder / "RBW.bmp", "BM");
    if (fault == "unwritable")
        fs::create_directory(data.Path() / "run_sat.bmp");

    Program p(programFolder.Path().string());
    p.Open(data / "run.cdm");
    QCOMPARE(p.Errors.size(), 1);
    QVERIFY2(p.Errors[0].contains(error), qPrintable(p.Errors[0]));
    QVERIFY(p.Messages.isEmpty());
    QCOMPARE(p.Main().Panel->text(), stage);
    QCOMPARE(p.Main().ProgressBar1->value(), bar1);
    QCOMPARE(p.Main().windowTitle(), namesShown ? QString("Post Processor for CDM [ run.cdm ]")
                                                : QString(" Tarsel Method Intermediate Processor"));
    QVERIFY(!fs::exists(data.Path() / "run_hue.bmp") || fault == "unwritable");

    CopyTemplates(programFolder);
    test::WriteCdmFile(data / "good.cdm", kTwoLines);
    p.Open(data / "good.cdm");
    QCOMPARE(p.Errors.size(), 1);
    QVERIFY(fs::exists(data.Path() / "good_hue.bmp"));
    QVERIFY(fs::exists(data.Path() / "good_sat.bmp"));
    QCOMPARE(p.Main().windowTitle(), QString("Post Processor for CDM [ good.cdm ]"));
}

void WindowTest::realOpenDialog_data()
{
    QTest::addColumn<bool>("choose");
    QTest::newRow("cancelled") << false;
    QTest::newRow("run.cdm chosen") << true;
}

// Ctrl+O with the window's own open dialog, answered from a timer as a person
// would answer it.
void WindowTest::realOpenDialog()
{
    QFETCH(bool, choose);
    test::ScratchFolder data;
    test::WriteCdmFile(data / "run.cdm", kTwoLines);
    Program p;
    p.Net().ChooseCdmFile = p.RealChooser;
    QStringList filters;
    QString panel;
    bool modal = false;
    ModalAnswer answer([&](QWidget* modalWidget) {
        auto* dialog = qobject_cast<QFileDialog*>(modalWidget);
        if (dialog == nullptr)
            return false;
        filters = dialog->nameFilters();
        modal = dialog->isModal();
        panel = p.Main().Panel->text();
        if (choose) {
            // Typed into the file name field, then Open.
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            if (name == nullptr)
                return false;
            name->setText(Q(data / "run.cdm"));
            QMetaObject::invokeMethod(dialog, "accept");
        } else {
            dialog->reject();
        }
        return true;
    });
    p.Main().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&p.Main()));
    QTest::keyClick(&p.Main(), Qt::Key_O, Qt::ControlModifier);
    QVERIFY(answer.Answered());
    QVERIFY(!answer.Stuck());
    QCOMPARE(filters, QStringList{"CDM file (*.cdm)"});
    QVERIFY(modal);
    QCOMPARE(panel, QString(" Loading data"));
    QVERIFY(p.Errors.isEmpty());
    if (choose) {
        QCOMPARE(data.FileNames(), (std::vector<std::string>{"run.cdm", "run_hue.bmp", "run_sat.bmp"}));
        QCOMPARE(p.Main().Panel->text(), QString(" Drawing Sat File"));
    } else {
        QCOMPARE(data.FileNames(), std::vector<std::string>{"run.cdm"});
        QCOMPARE(p.Main().Panel->text(), QString(" Loading data"));
    }
}

void WindowTest::realMessageBoxes_data()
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
void WindowTest::realMessageBoxes()
{
    QFETCH(QString, cdm);
    QFETCH(bool, error);
    QFETCH(QString, text);
    test::ScratchFolder data;
    test::WriteTextFile(data / "run.cdm", cdm.toStdString());
    Program p;
    p.Main().ShowMessageBox = p.RealMessageBox;
    p.Main().ShowErrorBox = p.RealErrorBox;
    QString title, shownText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool modal = false;
    ModalAnswer answer([&](QWidget* modalWidget) {
        auto* box = qobject_cast<QMessageBox*>(modalWidget);
        if (box == nullptr)
            return false;
        title = box->windowTitle();
        shownText = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        modal = box->isModal();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        return true;
    });
    p.Open(data / "run.cdm");
    QVERIFY(answer.Answered());
    QVERIFY(!answer.Stuck());
    QCOMPARE(title, QString("TarselIP"));
    QVERIFY2(shownText.contains(text), qPrintable(shownText));
    QCOMPARE(icon, error ? QMessageBox::Critical : QMessageBox::NoIcon);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(modal);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void WindowTest::aboutBox_data()
{
    QTest::addColumn<bool>("enter");
    QTest::newRow("OK clicked") << false;
    QTest::newRow("Enter pressed") << true;
}

void WindowTest::aboutBox()
{
    QFETCH(bool, enter);
    Program p;
    TFormMain& m = p.Main();
    TAboutBox& about = p.About();
    ClickMenuItem(m, m.Menu_Help, m.Menu_About);
    QVERIFY(about.isVisible());
    QVERIFY(!about.isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    const QPoint at = about.pos();
    QCOMPARE(at, about.screen()->availableGeometry().center() - QPoint(about.width() / 2, about.height() / 2));

    // The main window stays usable, and showing the box again changes nothing.
    ClickMenuItem(m, m.Projection1, m.MenuWulff);
    QVERIFY(m.MenuWulff->isChecked());
    ClickMenuItem(m, m.Menu_Help, m.Menu_About);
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

void WindowTest::closedPictureWindowStillDraws()
{
    test::ScratchFolder data;
    test::WriteCdmFile(data / "run.cdm", kTwoLines);
    Program p;
    QVERIFY(p.Net().close());
    QVERIFY(!p.Net().isVisible());
    p.Open(data / "run.cdm");
    QVERIFY(p.Errors.isEmpty());
    QCOMPARE(data.FileNames(), (std::vector<std::string>{"run.cdm", "run_hue.bmp", "run_sat.bmp"}));
    QVERIFY(!p.Net().isVisible());
    QCOMPARE(p.Net().ShownPicture().size(), QSize(770, 385));
}

// TarselIP FILE.cdm: the command on that file, with no dialog; a name
// relative to the working folder is made whole.
void WindowTest::fileGivenAtStart()
{
    test::ScratchFolder data;
    test::WriteCdmFile(data / "run.cdm", kTwoLines);
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(Q(data.Path().string())));
    Program p;
    const bool saved = p.Main().OpenFile("run.cdm");
    QDir::setCurrent(before);
    QVERIFY(saved);
    QCOMPARE(p.Asked, 0);
    QCOMPARE(p.Main().CdmFileName, Q(data / "run.cdm"));
    QCOMPARE(p.Main().windowTitle(), QString("Post Processor for CDM [ run.cdm ]"));
    QCOMPARE(data.FileNames(), (std::vector<std::string>{"run.cdm", "run_hue.bmp", "run_sat.bmp"}));
}

void WindowTest::programEnds_data()
{
    QTest::addColumn<bool>("exitItem");
    QTest::newRow("File > Exit") << true;
    QTest::newRow("main window closed") << false;
}

// Ends the event loop, with the picture window and the About box still open.
void WindowTest::programEnds()
{
    QFETCH(bool, exitItem);
    Program p;
    p.Main().Menu_AboutClick();
    QVERIFY(p.Net().isVisible());
    QVERIFY(p.About().isVisible());
    QTimer guard; // only so that a fault ends the test instead of hanging it
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(60000);
    QTimer::singleShot(0, &p.Main(), [&p, exitItem] {
        if (exitItem)
            ClickMenuItem(p.Main(), p.Main().Menu_File, p.Main().Action_Exit);
        else
            p.Main().close();
    });
    QCOMPARE(QCoreApplication::exec(), 0);
}

int main(int argc, char** argv)
{
    // The tests need no display unless told otherwise.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
