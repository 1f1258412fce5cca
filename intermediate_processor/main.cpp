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
#include <iostream>

#include "common/error.h"
#include "hsv_picture.h"
#include "open_command.h"

namespace tarsel::ip {

namespace {

// Texts of the core are file-system bytes; so are the paths handed to it.
QString from_core(const std::string& text)
{
    return QFile::decodeName(QByteArray::fromStdString(text));
}
std::string to_core(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QProgressBar* add_progress_bar(QWidget* parent, const char* name, int y, int maximum)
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

QString folder_with_separator(const QString& folder)
{
    return folder.endsWith('/') ? folder : folder + '/';
}

TFormMain::TFormMain(TFormNet& form_net, TAboutBox& about_box, const QString& program_folder, QWidget* parent)
    : QMainWindow(parent), FormNet(form_net), AboutBox(about_box)
{
    setObjectName("FormMain");
    setWindowTitle(" Tarsel Method Intermediate Processor");
    setWindowIcon(program_icon_image());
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
    ProgressBar1 = add_progress_bar(Panel, "ProgressBar1", 8, 2);
    // Compatibility: the entry bar starts at a range of 0 to 3, as it always did.
    ProgressBar2 = add_progress_bar(Panel, "ProgressBar2", 24, 3);

    StatusBar1 = statusBar();
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFixedHeight(19);
    // Placed by hand: the status bar's own layout keeps 5 of the 19 pixels for
    // margins and would cut off the underscores of the picture names.
    for (int i = 0; i < 2; ++i) {
        status_panels[i] = new QLabel(StatusBar1);
        status_panels[i]->setObjectName(i == 0 ? "StatusPanel0" : "StatusPanel1");
        status_panels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        status_panels[i]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        status_panels[i]->setIndent(3);
        status_panels[i]->setGeometry(250 * i, 0, 250, 19);
    }

    build_menus();
    // Client area 519 x 63 below the menu, and no resizing.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    FormNet.state().ProgramFolder = to_core(folder_with_separator(program_folder));
    Workbench = std::make_unique<WorkbenchWindow>(folder_with_separator(program_folder));

    show_message_box = [this](const QString& text) {
        QMessageBox box(QMessageBox::NoIcon, application_title, text, QMessageBox::Ok, this);
        box.exec();
    };
    show_error_box = [this](const QString& text) { QMessageBox::critical(this, application_title, text); };
}

void TFormMain::build_menus()
{
    build_file_menu();
    build_projection_menu();
    build_view_menu();
    Menu_Help = MainMenu1->addMenu("&Help");
    Menu_Help->setObjectName("Menu_Help");
    Menu_About = Menu_Help->addAction("&About");
    Menu_About->setObjectName("Menu_About");
    connect(Menu_About, &QAction::triggered, this, &TFormMain::Menu_AboutClick);
}

// The actions, the menu bar, and the File and Edit menus.
void TFormMain::build_file_menu()
{
    ActionList1 = new QObject(this);
    ActionList1->setObjectName("ActionList1");
    Action_Open = new QAction("&Open", ActionList1);
    Action_Open->setObjectName("Action_Open");
    Action_Open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(Action_Open, &QAction::triggered, this, &TFormMain::Action_OpenExecute);
    Action_OpenData = new QAction("Open &Data...", ActionList1);
    Action_OpenData->setObjectName("Action_OpenData");
    Action_OpenData->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    connect(Action_OpenData, &QAction::triggered, this, &TFormMain::Action_OpenDataExecute);
    Action_Exit = new QAction("E&xit", ActionList1);
    Action_Exit->setObjectName("Action_Exit");
    connect(Action_Exit, &QAction::triggered, this, &TFormMain::Action_ExitExecute);
    // The shortcut works in the window whether or not the menu is open.
    addAction(Action_Open);
    addAction(Action_OpenData);
    addAction(Action_Exit);

    MainMenu1 = menuBar();
    MainMenu1->setObjectName("MainMenu1");

    Menu_File = MainMenu1->addMenu("&File");
    Menu_File->setObjectName("Menu_File");
    Menu_File->addAction(Action_Open);
    // A departure from the original window (docs/compatibility.md): the
    // workbench's item, after Open, whose menu and output stay as they were.
    Menu_File->addAction(Action_OpenData);
    Menu_File->addSeparator();
    Menu_File->addAction(Action_Exit);

    // Compatibility: an empty, disabled Edit menu, as the window always had.
    Edit1 = MainMenu1->addMenu("Edit");
    Edit1->setObjectName("Edit1");
    Edit1->setEnabled(false);
}

void TFormMain::build_projection_menu()
{
    Projection1 = MainMenu1->addMenu("&Projection");
    Projection1->setObjectName("Projection1");
    projection_group = new QActionGroup(this);
    projection_group->setObjectName("ProjectionGroup");
    projection_group->setExclusive(true);
    MenuSchmidt = Projection1->addAction("&Schmidt (Equal Area)");
    MenuSchmidt->setObjectName("MenuSchmidt");
    MenuWulff = Projection1->addAction("&Wulff (Equal Angle)");
    MenuWulff->setObjectName("MenuWulff");
    for (QAction* item : {MenuSchmidt, MenuWulff}) {
        item->setCheckable(true);
        projection_group->addAction(item);
    }
    MenuSchmidt->setChecked(true);
    connect(MenuSchmidt, &QAction::triggered, this, &TFormMain::MenuSchmidtClick);
    connect(MenuWulff, &QAction::triggered, this, &TFormMain::MenuWulffClick);
}

void TFormMain::build_view_menu()
{
    View1 = MainMenu1->addMenu("&View");
    View1->setObjectName("View1");
    view_group = new QActionGroup(this);
    view_group->setObjectName("ViewGroup");
    view_group->setExclusive(true);
    MenuViewHue = View1->addAction("&Hue picture (stress ratio)");
    MenuViewHue->setObjectName("MenuViewHue");
    MenuViewSat = View1->addAction("&Saturation picture (fitness)");
    MenuViewSat->setObjectName("MenuViewSat");
    MenuViewCombined = View1->addAction("&Combined picture");
    MenuViewCombined->setObjectName("MenuViewCombined");
    for (QAction* item : {MenuViewHue, MenuViewSat, MenuViewCombined}) {
        item->setCheckable(true);
        view_group->addAction(item);
        connect(item, &QAction::triggered, this, &TFormMain::show_chosen_view);
    }
    MenuViewSat->setChecked(true);
}

void TFormMain::Action_OpenExecute()
{
    set_stage(" Loading data");
    const QString chosen = FormNet.choose_cdm_file ? FormNet.choose_cdm_file() : QString();
    if (chosen.isEmpty())
        return;
    open_file(chosen);
}

bool TFormMain::open_file(const QString& cdm_file_name)
{
    // The one place the window catches what ends the command, and no exception
    // may cross Qt's signal machinery: it is shown here, in a plain box or an
    // error box, and the program goes on with the state of that moment.
    try {
        const Projection projection = MenuWulff->isChecked() ? Projection::wulff : Projection::schmidt;
        run_open_command(FormNet.state(), to_core(QFileInfo(cdm_file_name).absoluteFilePath()), projection, *this);
        tell_missing_glyphs(std::cerr);
        return true;
    } catch (const Error& e) {
        if (shown_as_message(e))
            show_message_box(from_core(e.message));
        else
            show_error_box(from_core(e.message));
    } catch (const std::exception& e) {
        show_error_box(from_core(e.what()));
    } catch (...) {
        show_error_box("The command ended with an unknown error.");
    }
    return false;
}

void TFormMain::Action_OpenDataExecute()
{
    Workbench->show();
    Workbench->raise();
    Workbench->open_data_dialog();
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
void TFormMain::set_stage(const std::string& text)
{
    Panel->setText(from_core(text));
    repaint();
}

void TFormMain::set_progress1(int position)
{
    ProgressBar1->setValue(position);
}
void TFormMain::raise_progress1()
{
    ProgressBar1->setValue(ProgressBar1->value() + 1);
}
void TFormMain::set_progress2_max(int maximum)
{
    ProgressBar2->setMaximum(maximum);
}
void TFormMain::set_progress2(int position)
{
    ProgressBar2->setValue(position);
}

void TFormMain::show_message(const std::string& text)
{
    show_message_box(from_core(text));
}

void TFormMain::ShowFileNames(const std::string& cdm, const std::string& hue, const std::string& sat)
{
    FormNet.forget_kept();
    CdmFileName = from_core(cdm);
    HueFileName = from_core(hue);
    SatFileName = from_core(sat);
    // Compatibility: the caption users know, though the program is no post processor.
    setWindowTitle("Post Processor for CDM [ " + from_core(file_name_part(cdm)) + " ]");
    status_panels[0]->setText(from_core(file_name_part(hue)));
    status_panels[1]->setText(from_core(file_name_part(sat)));
}

void TFormMain::show_picture(const Picture& picture)
{
    FormNet.show_picture(picture);
}

void TFormMain::keep_pictures(const Picture& hue, const Picture& sat, const RgbPicture& combined)
{
    FormNet.keep(hue, sat, combined);
    show_chosen_view();
}

void TFormMain::show_chosen_view()
{
    if (MenuViewHue->isChecked())
        FormNet.show_kept(TFormNet::Kept::hue);
    else if (MenuViewCombined->isChecked())
        FormNet.show_kept(TFormNet::Kept::combined);
    else
        FormNet.show_kept(TFormNet::Kept::sat);
}

} // namespace tarsel::ip
