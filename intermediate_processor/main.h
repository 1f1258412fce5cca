// The main window of TarselIP: the File > Open command with its stage text,
// two progress bars and the names of the two pictures, the projection choice,
// the View choice of the picture shown (hue, saturation or the two
// combined), the About box and Exit; File > Open Data... opens the
// workbench (workbench_window.h), a window of its own. The command's work is run_open_command of
// tarsel_ip_core; the window is the OpenCommandView it reports to.
#pragma once

#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>
#include <string>

#include "About.h"
#include "net.h"
#include "net_state.h"
#include "workbench_window.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QStatusBar;

namespace tarsel::ip {

// Caption of message boxes and the application's name.
inline constexpr const char* application_title = "TarselIP";

class TFormMain : public QMainWindow, private OpenCommandView {
    Q_OBJECT

public:
    // program_folder: where RBW.bmp and GRY.bmp are looked up, ending with a
    // separator (the program's own folder in the real program).
    TFormMain(TFormNet& form_net, TAboutBox& about_box, const QString& program_folder, QWidget* parent = nullptr);

    // Stage text of the open command, with the two progress bars on it.
    QLabel* Panel = nullptr;
    QProgressBar* ProgressBar1 = nullptr; // picture stage, 0 to 2
    QProgressBar* ProgressBar2 = nullptr; // entry of the pass running
    QStatusBar* StatusBar1 = nullptr;
    QLabel* status_panels[2] = {nullptr, nullptr}; // hue picture, saturation picture

    QMenuBar* MainMenu1 = nullptr;
    QMenu* Menu_File = nullptr;
    QMenu* Edit1 = nullptr;
    QMenu* Projection1 = nullptr;
    // View: which picture of the last load the picture window shows.
    QMenu* View1 = nullptr;
    QAction* MenuViewHue = nullptr;
    QAction* MenuViewSat = nullptr; // checked at start: the last picture drawn, as before
    QAction* MenuViewCombined = nullptr;
    QActionGroup* view_group = nullptr;
    QMenu* Menu_Help = nullptr;
    QAction* MenuSchmidt = nullptr;
    QAction* MenuWulff = nullptr;
    QActionGroup* projection_group = nullptr;
    QAction* Menu_About = nullptr;

    // ActionList1 holds the two commands; the File menu shows them as its items.
    QObject* ActionList1 = nullptr;
    QAction* Action_Open = nullptr;     // Ctrl+O
    QAction* Action_OpenData = nullptr; // Ctrl+D: the workbench
    QAction* Action_Exit = nullptr;

    // The workbench, a window of its own, shown by File > Open Data...
    std::unique_ptr<WorkbenchWindow> Workbench;

    // Copies of the names of the last successful load, full paths.
    QString CdmFileName, HueFileName, SatFileName;

    // How the program's own messages and the errors that end a command reach
    // the user. By default a modal box captioned "TarselIP" with an OK button:
    // a plain one for messages, a critical one for errors. Tests and scripted
    // runs put their own answer here.
    std::function<void(const QString&)> show_message_box;
    std::function<void(const QString&)> show_error_box;

    // File > Open: ask FormNet for a CDM file, load it, draw and save both
    // pictures.
    void Action_OpenExecute();
    // The same command on a file already chosen (a file named on the command
    // line). Returns true when both pictures were saved.
    bool open_file(const QString& cdm_file_name);
    // File > Open Data...: the workbench shown, asking for a data file.
    void Action_OpenDataExecute();
    void Action_ExitExecute();
    void MenuSchmidtClick();
    void MenuWulffClick();
    void Menu_AboutClick();
    // Shows the picture the View menu has checked.
    void show_chosen_view();

private:
    void set_stage(const std::string& text) override;
    void set_progress1(int position) override;
    void raise_progress1() override;
    void set_progress2_max(int maximum) override;
    void set_progress2(int position) override;
    void show_message(const std::string& text) override;
    void ShowFileNames(const std::string& cdm, const std::string& hue, const std::string& sat) override;
    void show_picture(const Picture& picture) override;
    void keep_pictures(const Picture& hue, const Picture& sat, const RgbPicture& combined) override;

    void build_menus();
    void build_file_menu();
    void build_projection_menu();
    void build_view_menu();

    TFormNet& FormNet;
    TAboutBox& AboutBox;
};

// The three windows of TarselIP, created at start and kept until it ends.
// Closing the picture window or the About box only hides it; closing the main
// window ends the program.
struct ProgramWindows {
    explicit ProgramWindows(const QString& program_folder) : FormMain(FormNet, AboutBox, program_folder) {}
    // The main window and the picture window appear at start; the About box
    // waits for Help > About.
    void show()
    {
        FormNet.show();
        FormMain.show();
    }
    TAboutBox AboutBox;
    TFormNet FormNet;
    TFormMain FormMain; // last: it is built over the other two
};

// The folder of a path's file, ending with a separator.
QString folder_with_separator(const QString& folder);

} // namespace tarsel::ip
