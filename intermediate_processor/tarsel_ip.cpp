// TarselIP: draws the hue and saturation pictures of a CDM result file, in
// its window or, with --batch, without one (and without any display).
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "batch.h"
#include "open_command.h"

#ifdef TARSEL_IP_WITH_WINDOW
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

#include "main.h"
#endif

namespace tarsel::ip {

namespace {

#ifdef TARSEL_IP_WITH_WINDOW

const char window_usage[] = "Usage: TarselIP [FILE.cdm]\n"
                            "\n"
                            "Opens the window of TarselIP. File > Open (Ctrl+O) asks for a CDM result\n"
                            "file, draws its two pictures and saves them beside it; Projection chooses\n"
                            "Schmidt (equal-area) or Wulff (equal-angle) nets. With FILE.cdm the window\n"
                            "opens that file at once.\n"
                            "\n"
                            "File > Open Data... (Ctrl+D) opens the workbench, from fault-slip data to\n"
                            "the answer: it reads a data file in any of Tarsel's notations (with a\n"
                            "preview), shows the data in a table, runs the inversion with the options\n"
                            "of Tarsel's command line (the number of stress states among them), shows\n"
                            "the report and the figures, and saves the CDM file, the JSON and CSV\n"
                            "reports, the figures and the pictures (File > Save Results..., Ctrl+S).\n"
                            "\n";

// Whether Qt has somewhere to show a window; without one it would abort.
bool has_display()
{
#if defined(__unix__) && !defined(__APPLE__)
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
#else
    return true;
#endif
}

// Runs work once widget's window is on the screen (or after about five
// seconds if the window system never says so), so that a command started
// with the program is seen running.
void when_exposed(QWidget& widget, std::function<void()> work)
{
    auto* timer = new QTimer(&widget);
    timer->setInterval(10);
    int tries = 0;
    QObject::connect(timer, &QTimer::timeout, &widget, [&widget, timer, tries, work]() mutable {
        const QWindow* window = widget.windowHandle();
        if (!(window != nullptr && window->isExposed()) && ++tries < 500)
            return;
        timer->stop();
        timer->deleteLater();
        work();
    });
    timer->start();
}

// Triggers the actions of the main window named in names (object names
// separated by commas), in order. False when a name has no action.
bool trigger_actions(TFormMain& form_main, const QString& names)
{
    bool all_found = true;
    for (const QString& name : names.split(',', Qt::SkipEmptyParts)) {
        auto* action = form_main.findChild<QAction*>(name.trimmed());
        if (action == nullptr) {
            std::cerr << "TarselIP: no action named " << name.toStdString() << '\n';
            all_found = false;
            continue;
        }
        action->trigger();
    }
    return all_found;
}

// Saves a picture of the screen around the shown windows into the PNG file
// path. False when it cannot.
bool save_screenshot(ProgramWindows& windows, const QString& path)
{
    // Let the last updates reach the X server before its screen is read.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QGuiApplication::sync();
    }
    QRect area = windows.FormMain.frameGeometry();
    if (windows.FormNet.isVisible())
        area = area.united(windows.FormNet.frameGeometry());
    if (windows.AboutBox.isVisible())
        area = area.united(windows.AboutBox.frameGeometry());
    QScreen* screen = windows.FormMain.screen();
    area = area.adjusted(-8, -8, 8, 8).intersected(screen->geometry());
    const QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (shot.isNull() || !shot.save(path, "PNG")) {
        std::cerr << "TarselIP: the screenshot could not be saved to " << path.toStdString() << '\n';
        return false;
    }
    return true;
}

// A scripted run, for the smoke test in a real X server: when
// TARSEL_IP_TEST_SCREENSHOT names a PNG file, the program (after opening the
// file of its command line, if any) triggers the actions named in
// TARSEL_IP_TEST_ACTIONS (object names such as MenuWulff or Action_Open,
// separated by commas), answers its open dialog with TARSEL_IP_TEST_OPEN,
// saves a picture of the screen around its windows into the PNG and ends.
// Messages and errors go to standard error instead of boxes that would wait
// for a person; the exit status is 1 if any was shown or the PNG could not be
// written, else 0.
bool scripted_run(ProgramWindows& windows, const QString& file_to_open)
{
    const QString screenshot = qEnvironmentVariable("TARSEL_IP_TEST_SCREENSHOT");
    if (screenshot.isEmpty())
        return false;
    auto failed = std::make_shared<bool>(false);
    auto report = [failed](const char* kind) {
        return [failed, kind](const QString& text) {
            std::cerr << "TarselIP: " << kind << ": " << text.toStdString() << '\n';
            *failed = true;
        };
    };
    windows.FormMain.show_message_box = report("message");
    windows.FormMain.show_error_box = report("error");
    const QString answer = qEnvironmentVariable("TARSEL_IP_TEST_OPEN");
    windows.FormNet.choose_cdm_file = [answer] { return answer; };

    when_exposed(windows.FormMain, [&windows, file_to_open, screenshot, failed] {
        if (!file_to_open.isEmpty())
            windows.FormMain.open_file(file_to_open);
        if (!trigger_actions(windows.FormMain, qEnvironmentVariable("TARSEL_IP_TEST_ACTIONS")))
            *failed = true;
        if (!save_screenshot(windows, screenshot))
            *failed = true;
        QCoreApplication::exit(*failed ? 1 : 0);
    });
    return true;
}

// Saves a picture of the screen around the workbench into the PNG file
// path. False when it cannot.
bool save_workbench_screenshot(WorkbenchWindow& workbench, const QString& path)
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QGuiApplication::sync();
    }
    QScreen* screen = workbench.screen();
    const QRect area = workbench.frameGeometry().intersected(screen->geometry());
    const QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (shot.isNull() || !shot.save(path, "PNG")) {
        std::cerr << "TarselIP: the screenshot could not be saved to " << path.toStdString() << '\n';
        return false;
    }
    return true;
}

// The workbench's scripted run, for its smoke test in a real X server: when
// TARSEL_IP_TEST_OPEN_DATA names a data file (and TARSEL_IP_TEST_SCREENSHOT
// a folder), File > Open Data... is triggered and its dialog answered with
// that file in the notation guessed for it, the workbench's Run > Run
// triggered, and once the run ends each tab is shown and the screen around
// the workbench saved as workbench-TAB.png in the folder. With
// TARSEL_IP_TEST_STATES (auto or a count) the data are separated, and the
// states' tab and the net of state 1 are saved too (workbench-states.png,
// workbench-state1-net.png). Errors go to standard error; the exit status
// is 1 after any, else 0.
void scripted_workbench_run(ProgramWindows& windows)
{
    const QString data_file = qEnvironmentVariable("TARSEL_IP_TEST_OPEN_DATA");
    const QString folder = qEnvironmentVariable("TARSEL_IP_TEST_SCREENSHOT");
    WorkbenchWindow& workbench = *windows.FormMain.Workbench;
    workbench.show_error = [](const QString& text) { std::cerr << "TarselIP: error: " << text.toStdString() << '\n'; };
    workbench.choose_data = [data_file]() -> std::optional<std::pair<QString, std::string>> {
        return std::pair{data_file, guess_notation(data_file.toStdString()).name};
    };
    workbench.on_finished = [&workbench, folder](bool ok) {
        static const char* const names[] = {"net", "poles", "mohr", "misfit", "pt", "dihedra", "pictures"};
        bool saved = ok;
        workbench.table->selectRow(18); // a datum chosen: ringed on the net and the Mohr diagram
        // The six figures' tabs and the grid's pictures, the last; the
        // states' tab is hidden for one state.
        std::vector<QWidget*> pages(workbench.figure_views.begin(), workbench.figure_views.end());
        pages.push_back(workbench.tabs->widget(workbench.tabs->count() - 1));
        for (std::size_t t = 0; ok && t < pages.size() && t < std::size(names); ++t) {
            workbench.tabs->setCurrentWidget(pages[t]);
            saved = save_workbench_screenshot(workbench, folder + "/workbench-" + names[t] + ".png") && saved;
        }
        if (ok && workbench.figure_state_box->count() > 1) {
            workbench.tabs->setCurrentWidget(workbench.states_view);
            saved = save_workbench_screenshot(workbench, folder + "/workbench-states.png") && saved;
            workbench.table->clearSelection();
            workbench.figure_state_box->setCurrentIndex(1);
            workbench.tabs->setCurrentWidget(workbench.figure_views[0]);
            saved = save_workbench_screenshot(workbench, folder + "/workbench-state1-net.png") && saved;
        }
        QCoreApplication::exit(saved ? 0 : 1);
    };
    when_exposed(windows.FormMain, [&windows, &workbench] {
        windows.FormMain.Action_OpenData->trigger();
        workbench.resize(1280, 900);
        workbench.move(0, 0);
        if (!workbench.data()) {
            QCoreApplication::exit(1);
            return;
        }
        const QString states = qEnvironmentVariable("TARSEL_IP_TEST_STATES");
        if (!states.isEmpty()) {
            WorkbenchOptions o = workbench.options();
            o.states = states == "auto" ? 0 : states.toInt();
            workbench.set_options(o);
        }
        workbench.action_run->trigger();
    });
}

int run_window(char* program, const std::string& file_argument)
{
    // Qt gets no command-line words of its own: the one word TarselIP takes is
    // a file, and Qt's options could be mistaken for it.
    int qt_argc = 1;
    char* qt_argv[] = {program, nullptr};
    QApplication app(qt_argc, qt_argv);
    QApplication::setOrganizationName("Tarsel");
    QApplication::setApplicationName(application_title);
    QApplication::setWindowIcon(program_icon_image());

    ProgramWindows windows(QCoreApplication::applicationDirPath());
    windows.show();
    const QString file = QFile::decodeName(QByteArray::fromStdString(file_argument));
    if (!qEnvironmentVariable("TARSEL_IP_TEST_OPEN_DATA").isEmpty())
        scripted_workbench_run(windows);
    else if (!scripted_run(windows, file) && !file.isEmpty())
        when_exposed(windows.FormMain, [&windows, file] { windows.FormMain.open_file(file); });
    return QApplication::exec();
}

#endif

} // namespace

int run_program(int argc, char** argv)
{
    // A file-size limit then makes a picture's write fail (EFBIG), which is
    // reported like any other failed write, instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc > 1 && std::strcmp(argv[1], "--batch") == 0) {
        try {
            const std::vector<std::string> args(argv + 2, argv + argc);
            return run_batch(args, program_folder(), std::cout, std::cerr);
        } catch (const std::exception& e) {
            std::cerr << "TarselIP: " << e.what() << '\n';
            return 1;
        }
    }
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
#ifdef TARSEL_IP_WITH_WINDOW
        std::cout << window_usage;
#endif
        std::cout << usage_text();
        return 0;
    }
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& a : args) {
        if (a.size() > 1 && a[0] == '-') {
            std::cerr << "TarselIP: unknown option " << a << "\n" << usage_text();
            return 2;
        }
    }
#ifdef TARSEL_IP_WITH_WINDOW
    if (args.size() > 1) {
        std::cerr << "TarselIP: the window opens one CDM file; TarselIP --batch draws several.\n" << window_usage;
        return 2;
    }
    if (!has_display()) {
        std::cerr << "TarselIP: there is no display to show the window on (DISPLAY is not set);\n"
                     "TarselIP --batch [--wulff] FILE.cdm draws the pictures without one.\n";
        return 1;
    }
    return run_window(argv[0], args.empty() ? std::string() : args[0]);
#else
    std::cerr << "TarselIP: this build has no window (it needs Qt 6 Widgets); use\n"
                 "TarselIP --batch [--wulff] FILE.cdm ... (TarselIP --help tells more).\n";
    return 1;
#endif
}

} // namespace tarsel::ip

int main(int argc, char** argv)
{
    return tarsel::ip::run_program(argc, argv);
}
