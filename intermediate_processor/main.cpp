#include "main.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QStatusBar>

#include <exception>

#include "open_command.h"

namespace {

// Texts of the core are file-system bytes; so are the paths handed to it.
QString FromCore(const std::string& text)
{
    return QFile::decodeName(QByteArray::fromStdString(text));
}
std::string ToCore(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QProgressBar* AddProgressBar(QWidget* parent, const char* name, int y, int maximum)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setGeometry(360, y, 150, 10);
    bar->setRange(0, maximum);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

} // namespace

QString FolderWithSeparator(const QString& folder)
{
    return folder.endsWith('/') ? folder : folder + '/';
}

TFormMain::TFormMain(TFormNet& formNet, TAboutBox& aboutBox, const QString& programFolder, QWidget* parent)
    : QMainWindow(parent), FormNet(formNet), AboutBox(aboutBox)
{
    setObjectName("FormMain");
    setWindowTitle(" Tarsel Method Intermediate Processor");
    setWindowIcon(ProgramIconImage());
    QFont font("Arial");
    font.setPixelSize(13);
    setFont(font);
    move(190, 566);

    // The stage texts begin with a blank, which keeps them off the bevel.
    Panel = new QLabel(this);
    Panel->setObjectName("Panel");
    Panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Panel->setFixedSize(519, 44);
    setCentralWidget(Panel);
    ProgressBar1 = AddProgressBar(Panel, "ProgressBar1", 8, 2);
    ProgressBar2 = AddProgressBar(Panel, "ProgressBar2", 24, 3);

    StatusBar1 = statusBar();
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFixedHeight(19);
    // Placed by hand: the status bar's own layout keeps 5 of the 19 pixels for
    // margins and would cut off the underscores of the picture names.
    for (int i = 0; i < 2; ++i) {
        StatusPanels[i] = new QLabel(StatusBar1);
        StatusPanels[i]->setObjectName(i == 0 ? "StatusPanel0" : "StatusPanel1");
        StatusPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        StatusPanels[i]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        StatusPanels[i]->setIndent(3);
        StatusPanels[i]->setGeometry(250 * i, 0, 250, 19);
    }

    BuildMenus();
    // Client area 519 x 63 below the menu, and no resizing.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    FormNet.State().ProgramFolder = ToCore(FolderWithSeparator(programFolder));

    ShowMessageBox = [this](const QString& text) {
        QMessageBox box(QMessageBox::NoIcon, kApplicationTitle, text, QMessageBox::Ok, this);
        box.exec();
    };
    ShowErrorBox = [this](const QString& text) { QMessageBox::critical(this, kApplicationTitle, text); };
}

void TFormMain::BuildMenus()
{
    ActionList1 = new QObject(this);
    ActionList1->setObjectName("ActionList1");
    Action_Open = new QAction("&Open", ActionList1);
    Action_Open->setObjectName("Action_Open");
    Action_Open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(Action_Open, &QAction::triggered, this, &TFormMain::Action_OpenExecute);
    Action_Exit = new QAction("E&xit", ActionList1);
    Action_Exit->setObjectName("Action_Exit");
    connect(Action_Exit, &QAction::triggered, this, &TFormMain::Action_ExitExecute);
    // The shortcut works in the window whether or not the menu is open.
    addAction(Action_Open);
    addAction(Action_Exit);

    MainMenu1 = menuBar();
    MainMenu1->setObjectName("MainMenu1");

    Menu_File = MainMenu1->addMenu("&File");
    Menu_File->setObjectName("Menu_File");
    Menu_File->addAction(Action_Open);
    Menu_File->addSeparator();
    Menu_File->addAction(Action_Exit);

    Edit1 = MainMenu1->addMenu("Edit");
    Edit1->setObjectName("Edit1");
    Edit1->setEnabled(false);

    Projection1 = MainMenu1->addMenu("&Projection");
    Projection1->setObjectName("Projection1");
    ProjectionGroup = new QActionGroup(this);
    ProjectionGroup->setObjectName("ProjectionGroup");
    ProjectionGroup->setExclusive(true);
    MenuSchmidt = Projection1->addAction("&Schmidt (Equal Area)");
    MenuSchmidt->setObjectName("MenuSchmidt");
    MenuWulff = Projection1->addAction("&Wulff (Equal Angle)");
    MenuWulff->setObjectName("MenuWulff");
    for (QAction* item : {MenuSchmidt, MenuWulff}) {
        item->setCheckable(true);
        ProjectionGroup->addAction(item);
    }
    MenuSchmidt->setChecked(true);
    connect(MenuSchmidt, &QAction::triggered, this, &TFormMain::MenuSchmidtClick);
    connect(MenuWulff, &QAction::triggered, this, &TFormMain::MenuWulffClick);

    Menu_Help = MainMenu1->addMenu("&Help");
    Menu_Help->setObjectName("Menu_Help");
    Menu_About = Menu_Help->addAction("&About");
    Menu_About->setObjectName("Menu_About");
    connect(Menu_About, &QAction::triggered, this, &TFormMain::Menu_AboutClick);
}

void TFormMain::Action_OpenExecute()
{
    SetStage(" Loading data");
    const QString chosen = FormNet.ChooseCdmFile ? FormNet.ChooseCdmFile() : QString();
    if (chosen.isEmpty())
        return;
    OpenFile(chosen);
}

bool TFormMain::OpenFile(const QString& cdmFileName)
{
    // No exception may cross Qt's signal machinery: whatever ends the command is
    // shown here, and the program goes on with the state of that moment.
    try {
        return RunOpenCommand(FormNet.State(), ToCore(QFileInfo(cdmFileName).absoluteFilePath()), *this);
    } catch (const std::exception& e) {
        ShowErrorBox(FromCore(e.what()));
    } catch (...) {
        ShowErrorBox("The command ended with an unknown error.");
    }
    return false;
}

void TFormMain::Action_ExitExecute()
{
    QCoreApplication::quit();
}

// The group keeps one item checked; checking again also holds when the item
// clicked was already the checked one.
void TFormMain::MenuSchmidtClick()
{
    MenuSchmidt->setChecked(true);
}
void TFormMain::MenuWulffClick()
{
    MenuWulff->setChecked(true);
}

// Not modal: the main window stays usable. show() on a shown box does nothing.
void TFormMain::Menu_AboutClick()
{
    AboutBox.show();
}

// No events run during the command, so each stage is painted at once.
void TFormMain::SetStage(const std::string& text)
{
    Panel->setText(FromCore(text));
    repaint();
}

void TFormMain::SetProgress1(int position)
{
    ProgressBar1->setValue(position);
}
void TFormMain::RaiseProgress1()
{
    ProgressBar1->setValue(ProgressBar1->value() + 1);
}
void TFormMain::SetProgress2Max(int maximum)
{
    ProgressBar2->setMaximum(maximum);
}
void TFormMain::SetProgress2(int position)
{
    ProgressBar2->setValue(position);
}

void TFormMain::ShowMessage(const std::string& text)
{
    ShowMessageBox(FromCore(text));
}

bool TFormMain::WulffChecked() const
{
    return MenuWulff->isChecked();
}

void TFormMain::ShowFileNames(const std::string& cdm, const std::string& hue, const std::string& sat)
{
    CdmFileName = FromCore(cdm);
    HueFileName = FromCore(hue);
    SatFileName = FromCore(sat);
    setWindowTitle("Post Processor for CDM [ " + FromCore(FileNamePart(cdm)) + " ]");
    StatusPanels[0]->setText(FromCore(FileNamePart(hue)));
    StatusPanels[1]->setText(FromCore(FileNamePart(sat)));
}

void TFormMain::ShowPicture(const Picture& picture)
{
    FormNet.ShowPicture(picture);
}
