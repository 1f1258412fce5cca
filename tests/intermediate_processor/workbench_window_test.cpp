// The workbench driven as a geologist drives it, on Qt's offscreen platform:
// opened from TarselIP's File menu, a data file read in two notations, a
// datum left out, a run, a run cancelled, a run again, the tabs, the results
// saved and compared with the command line's; the options remembered, a bad
// file told in one line, and the window's event loop timed through a run of
// 32767 data.
#include "main.h"
#include "test_support.h"
#include "testing/known_states.h"
#include "testing/several_states.h"
#include "testing/synthetic_data.h"
#include "workbench_fixtures.h"
#include "workbench_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace tarsel::ip {

namespace fs = std::filesystem;
using test::lines_of;
using test::mixture_text;
using test::read_text;
using test::run;
using test::without_names;

namespace {

// The window's bounds in time (a stop within a second, the event loop
// never blocked for more than 100 ms), widened tenfold under the
// sanitizers, which slow every stage so.
#ifdef TARSEL_SANITIZED
constexpr qint64 slowdown = 10;
#else
constexpr qint64 slowdown = 1;
#endif

const std::string templates_folder = TARSEL_TEMPLATES_DIR;

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// The example as a table with a header row, semicolons and decimal commas.
std::string example_as_csv()
{
    std::istringstream lines(read_text(TARSEL_EXAMPLE_DATA));
    std::string line, csv = "dip_direction;dip;trend;plunge;sense\n";
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string w[5];
        words >> w[0] >> w[1] >> w[2] >> w[3] >> w[4];
        for (std::string& v : w)
            for (char& c : v)
                if (c == '.')
                    c = ',';
        csv += w[0] + ";" + w[1] + ";" + w[2] + ";" + w[3] + ";" + w[4] + "\n";
    }
    return csv;
}

// The workbench of a program start, its dialogs and boxes answered by the
// test, each run or save counted when it ends.
struct Bench {
    ProgramWindows windows{q(templates_folder)};
    WorkbenchWindow& w = *windows.FormMain.Workbench;
    QStringList errors, asked_to_replace;
    bool replace = true;
    int finished = 0, succeeded = 0;
    std::optional<std::pair<QString, std::string>> data_answer;
    std::optional<SavePlan> save_answer;

    Bench()
    {
        w.show_error = [this](const QString& text) { errors << text; };
        w.ask_replace = [this](const QStringList& existing) {
            asked_to_replace = existing;
            return replace;
        };
        w.choose_data = [this] { return data_answer; };
        w.choose_save_plan = [this] { return save_answer; };
        w.on_finished = [this](bool ok) {
            ++finished;
            succeeded += ok ? 1 : 0;
        };
        windows.show();
    }

    // File > Open Data... in TarselIP's menu, the dialog answered.
    void open(const std::string& path, const std::string& notation)
    {
        data_answer = std::pair{q(path), notation};
        windows.FormMain.Action_OpenData->trigger();
    }

    // Run > Run, until it ends.
    bool run_to_end(int timeout_ms = 120000)
    {
        const int before = finished, good = succeeded;
        w.action_run->trigger();
        if (!QTest::qWaitFor([&] { return finished > before; }, timeout_ms))
            return false;
        if (succeeded == good)
            qWarning("the run failed: %s (%s)", qPrintable(errors.join("; ")), qPrintable(w.status->text()));
        return succeeded > good;
    }
};

} // namespace

class WorkbenchWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QSettings settings;
        settings.clear();
    }

    void whole_path();
    void open_data_dialog_presets_the_notation_and_previews();
    void a_file_that_cannot_be_read_keeps_what_the_window_showed();
    void options_and_recent_files_are_remembered();
    void a_datum_chosen_is_ringed_on_the_net_and_the_mohr_diagram();
    void the_data_separated_into_states();
    void a_changed_declination_applies_at_the_next_run();
    void the_event_loop_stays_responsive_through_a_large_run();
};

void WorkbenchWindowTest::whole_path()
{
    test::ScratchFolder folder;
    Bench b;
    QVERIFY(!b.w.isVisible());

    // First a table in CSV, then the data file's own notation.
    test::write_text_file(folder / "tym.csv", example_as_csv());
    b.open(folder / "tym.csv", "csv");
    QVERIFY(b.w.isVisible());
    QVERIFY2(b.errors.isEmpty(), qPrintable(b.errors.join("; ")));
    QCOMPARE(b.w.model->rowCount(), 38);
    QCOMPARE(b.w.model->index(0, int(DataColumn::slip_plunge)).data().toString(), QString("59.5"));
    b.open(TARSEL_EXAMPLE_DATA, "dipdir");
    QCOMPARE(b.w.model->rowCount(), 38);
    QVERIFY(b.w.action_run->isEnabled());
    QVERIFY(!b.w.action_save->isEnabled());

    // Line 19 left out by its box.
    const QModelIndex box = b.w.model->index(18, int(DataColumn::use));
    QCOMPARE(box.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(b.w.model->setData(box, Qt::Unchecked, Qt::CheckStateRole));
    WorkbenchOptions o;
    o.weight_number = 3;
    o.resamples = 150;
    o.seed = 9;
    o.confidence = 90.0;
    o.misfit_limit = 25.0;
    b.w.set_options(o);
    QVERIFY(b.run_to_end());
    const QString report = b.w.report->toPlainText();
    QVERIFY2(report.contains("37 data, weight function 3"), qPrintable(report));
    QVERIFY(b.w.model->index(18, int(DataColumn::misfit)).data().toString().isEmpty());
    QVERIFY(!b.w.model->index(19, int(DataColumn::misfit)).data().toString().isEmpty());
    QCOMPARE(b.w.model->index(18, int(DataColumn::use)).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    // Every tab shows its figure, the grid's pictures the last.
    for (int t = 0; t < b.w.tabs->count(); ++t) {
        b.w.tabs->setCurrentIndex(t);
        QApplication::processEvents();
    }
    for (FigureView* v : b.w.figure_views)
        QVERIFY(!v->image().isNull());
    QVERIFY(!b.w.pictures_view->image().isNull());
    QVERIFY(b.w.pictures_view->image().height() > 385); // the combined picture, with its title band
    b.w.picture_box->setCurrentIndex(1);
    QCOMPARE(b.w.pictures_view->image().size(), QSize(770, 385));

    // A run cancelled ends within a second and leaves the answer shown.
    WorkbenchOptions long_run = o;
    long_run.resamples = 1000000;
    b.w.set_options(long_run);
    const int before = b.finished;
    b.w.action_run->trigger();
    QVERIFY(b.w.running());
    QTest::qWait(150);
    QVERIFY(b.w.running());
    QElapsedTimer stopping;
    stopping.start();
    b.w.action_cancel->trigger();
    QVERIFY(QTest::qWaitFor([&] { return b.finished > before; }, 5000 * slowdown));
    QVERIFY2(stopping.elapsed() < 1000 * slowdown, qPrintable(QString::number(stopping.elapsed())));
    QCOMPARE(b.w.status->text(), QString("The run was stopped; nothing of it was kept."));
    QCOMPARE(b.w.report->toPlainText(), report);
    QVERIFY(b.errors.isEmpty());

    // Run again, then save everything.
    b.w.set_options(o);
    QVERIFY(b.run_to_end());
    QCOMPARE(b.w.report->toPlainText(), report);
    b.save_answer = SavePlan{folder.path().string(), "wb", plots::Format::png};
    const int saved_before = b.finished;
    b.w.action_save->trigger();
    QVERIFY(QTest::qWaitFor([&] { return b.finished > saved_before; }, 60000));
    QVERIFY2(b.errors.isEmpty(), qPrintable(b.errors.join("; ")));
    QVERIFY(b.asked_to_replace.isEmpty());

    // The command line on the file with line 19 a remark, same options.
    std::istringstream lines(read_text(TARSEL_EXAMPLE_DATA));
    std::string line, without;
    for (int n = 1; std::getline(lines, line); ++n)
        without += (n == 19 ? "# " : "") + line + "\n";
    test::write_text_file(folder / "without.fdt", without);
    const std::string cli = folder / "cli";
    fs::create_directory(cli);
    QCOMPARE(run(std::string(TARSEL_EXECUTABLE) + " '" + (folder / "without.fdt") + "' -o '" + cli +
                 "/c.cdm' --json '" + cli + "/c.json' --faults '" + cli +
                 "/c.csv' -w 3 --bootstrap 150 --seed 9 --confidence 90 --misfit-limit 25 --format dipdir"),
             0);
    QVERIFY(read_text(folder / "wb.cdm") == read_text(cli + "/c.cdm"));
    QVERIFY(without_names(read_text(folder / "wb.json")) == without_names(read_text(cli + "/c.json")));
    QVERIFY(read_text(folder / "wb.csv") == read_text(cli + "/c.csv"));
    for (const char* suffix : {"_net.png", "_poles.png", "_mohr.png", "_misfit.png", "_pt.png", "_dihedra.png"})
        QVERIFY2(fs::file_size(folder / (std::string("wb") + suffix)) > 0, suffix);
    // The pictures as TarselIP --batch draws them from the saved result file.
    const std::string batch = folder / "batch";
    fs::create_directory(batch);
    fs::copy_file(folder / "wb.cdm", batch + "/wb.cdm");
    QCOMPARE(run(std::string(TARSEL_IP_EXECUTABLE) + " --batch '" + batch + "/wb.cdm'"), 0);
    for (const char* suffix : {"_hue.bmp", "_sat.bmp", "_hsv.png"})
        QVERIFY2(read_text(folder / (std::string("wb") + suffix)) == read_text(batch + "/wb" + suffix), suffix);

    // Saved again: asked first, and refused, nothing changes.
    b.replace = false;
    const auto stamp = fs::last_write_time(folder / "wb.cdm");
    b.w.action_save->trigger();
    QCOMPARE(b.asked_to_replace.size(), 12);
    QVERIFY(!b.w.running());
    QCOMPARE(fs::last_write_time(folder / "wb.cdm"), stamp);
}

void WorkbenchWindowTest::open_data_dialog_presets_the_notation_and_previews()
{
    test::ScratchFolder folder;
    test::write_text_file(folder / "t.csv", example_as_csv());
    OpenDataDialog dialog(0.0);
    dialog.set_file(q(folder / "t.csv"));
    QCOMPARE(dialog.notation().name, std::string("csv"));
    QCOMPARE(dialog.preview->rowCount(), 12);
    QCOMPARE(dialog.preview->item(0, 2)->text(), QString("the header row"));
    QCOMPARE(dialog.preview->item(1, 2)->text(), QString("dip direction 137, dip 61, slip 117/59.5, sense N"));
    // Another notation chosen: the preview reads the lines anew, and fails.
    dialog.set_notation("rhr-rake");
    QVERIFY(dialog.preview->item(1, 2)->text().startsWith("t.csv:2:"));
    dialog.set_file(q(TARSEL_EXAMPLE_DATA));
    QCOMPARE(dialog.notation().name, std::string("own"));
    QCOMPARE(dialog.preview->item(0, 1)->text(), QString("137 61 117 59.5 N"));
}

void WorkbenchWindowTest::a_file_that_cannot_be_read_keeps_what_the_window_showed()
{
    test::ScratchFolder folder;
    test::write_text_file(folder / "bad.fdt", "137 61 117 59.5 N\n128 59 146.9 57.6 X\n");
    Bench b;
    b.open(TARSEL_EXAMPLE_DATA, "own");
    QCOMPARE(b.w.model->rowCount(), 38);
    b.open(folder / "bad.fdt", "own");
    QCOMPARE(b.errors, QStringList{q(folder / "bad.fdt") + ":2: datum 2 has a sense other than N, R, D or S"});
    QCOMPARE(b.w.model->rowCount(), 38);
    QCOMPARE(b.w.data()->file, std::string(TARSEL_EXAMPLE_DATA));
    // A seed that is no whole number is told, and nothing runs.
    b.w.seed_edit->setText("12x");
    QVERIFY(!b.w.run());
    QCOMPARE(b.errors.size(), 2);
    QCOMPARE(b.errors[1], QString("The seed must be a whole number from 0 to 18446744073709551615."));
    QVERIFY(!b.w.running());
    b.w.seed_edit->setText("5");
    b.w.resamples_box->setValue(0);
    QVERIFY(b.run_to_end());
    QVERIFY(b.w.report->toPlainText().contains("Quality: none"));
}

void WorkbenchWindowTest::options_and_recent_files_are_remembered()
{
    {
        Bench b;
        WorkbenchOptions o;
        o.weight_number = 4;
        o.resamples = 0;
        o.seed = 18446744073709551615ull;
        o.confidence = 80.0;
        o.misfit_limit = 40.0;
        o.states = 2;
        o.declination = -3.5;
        b.w.set_options(o);
        b.open(TARSEL_EXAMPLE_DATA, "own");
        QVERIFY(b.run_to_end());
    }
    Bench again;
    const WorkbenchOptions o = again.w.options();
    QCOMPARE(o.weight_number, 4);
    QCOMPARE(o.resamples, 0);
    QCOMPARE(o.seed, 18446744073709551615ull);
    QCOMPARE(o.confidence, 80.0);
    QCOMPARE(o.misfit_limit, 40.0);
    QCOMPARE(o.states, 2);
    QCOMPARE(o.declination, -3.5);
    QCOMPARE(again.w.recent_files(), QStringList{QFileInfo(q(TARSEL_EXAMPLE_DATA)).absoluteFilePath()});
    QCOMPARE(again.w.menu_recent->actions().size(), 1);
    again.w.menu_recent->actions()[0]->trigger();
    QCOMPARE(again.w.model->rowCount(), 38);

    // A count of states the first workbench stored (it offered 1 to 9) and
    // the separation cannot make: one state, the other options kept.
    QSettings().setValue("workbench/states", 9);
    Bench third;
    QCOMPARE(third.w.options().states, 1);
    QCOMPARE(third.w.options().weight_number, 4);
    // Without any stored: the one answer, as Tarsel without --states.
    QSettings().clear();
    Bench fresh;
    QCOMPARE(fresh.w.options().states, 1);
}

void WorkbenchWindowTest::a_datum_chosen_is_ringed_on_the_net_and_the_mohr_diagram()
{
    Bench b;
    b.open(TARSEL_EXAMPLE_DATA, "own");
    WorkbenchOptions o;
    o.resamples = 0;
    b.w.set_options(o);
    QVERIFY(b.run_to_end());
    // Sorted by misfit, the worst last; the row chosen is a datum's, not a place.
    b.w.table->sortByColumn(int(DataColumn::misfit), Qt::DescendingOrder);
    b.w.table->selectRow(0);
    const DatumRow& row = b.w.model->rows()[std::size_t(b.w.model->datum_index(0))];
    QCOMPARE(row.datum.line, std::int64_t(19)); // the worst fit of the example
    const auto net = datum_pixel(plots::Figure::net, row);
    QVERIFY(net);
    QCOMPARE(b.w.figure_views[0]->highlight(), std::optional<QPointF>(QPointF(net->first, net->second)));
    QVERIFY(b.w.figure_views[2]->highlight());  // Mohr
    QVERIFY(!b.w.figure_views[3]->highlight()); // misfit: no datum of its own
    // The point lies on the figure.
    QVERIFY(QRectF(QPointF(0, 0), b.w.figure_views[0]->image().size()).contains(*b.w.figure_views[0]->highlight()));
    b.w.table->clearSelection();
    QVERIFY(!b.w.figure_views[0]->highlight());
}

// The mixture of two phases run with two states asked for and with the
// number chosen by the data: the table's State and Membership columns are
// Tarsel's CSV columns for the same options; the states' figures chosen
// beside the tabs, a datum ringed on its own state's; the files saved by
// Tarsel's names. With one state the report ends with the check's line.
void WorkbenchWindowTest::the_data_separated_into_states()
{
    test::ScratchFolder folder;
    const std::string data_file = folder / "mix.fdt";
    test::write_text_file(data_file, mixture_text());
    Bench b;
    b.open(data_file, "own");
    QCOMPARE(b.w.model->rowCount(), 70);
    QVERIFY(!b.w.figure_state_box->isEnabled());
    WorkbenchOptions o;
    o.resamples = 100;
    for (const auto& [count, words] : {std::pair{2, "2"}, std::pair{0, "auto"}}) {
        o.states = count;
        b.w.set_options(o);
        QVERIFY(b.run_to_end());
        const std::string csv = folder / (std::string("c_") + words + ".csv");
        QCOMPARE(run(std::string(TARSEL_EXECUTABLE) + " '" + data_file + "' -q -f --bootstrap 100 --states " + words +
                     " --faults '" + csv + "'"),
                 0);
        const std::vector<std::string> rows = lines_of(read_text(csv));
        QCOMPARE(rows.size(), std::size_t(71));
        for (int i = 0; i < 70; ++i) {
            const QString row = q(rows[std::size_t(i) + 1]);
            const QString state = row.section(',', -2, -2), membership = row.section(',', -1);
            QCOMPARE(b.w.model->index(i, int(DataColumn::state)).data().toString(), state);
            QCOMPARE(b.w.model->index(i, int(DataColumn::membership)).data().toString(), membership);
        }
        QVERIFY2(b.w.report->toPlainText().startsWith("Stress states: 2, "), qPrintable(b.w.report->toPlainText()));
    }

    // All the data's figures, then each state's, chosen beside the tabs;
    // the states' net in a tab of its own.
    QCOMPARE(b.w.figure_state_box->count(), 3);
    QVERIFY(b.w.figure_state_box->isEnabled());
    QVERIFY(b.w.tabs->isTabVisible(b.w.tabs->indexOf(b.w.states_view)));
    QVERIFY(!b.w.states_view->image().isNull());
    const QImage whole = b.w.figure_views[0]->image();
    b.w.figure_state_box->setCurrentIndex(1);
    const QImage first = b.w.figure_views[0]->image();
    QVERIFY(!first.isNull() && first != whole);
    for (FigureView* v : b.w.figure_views)
        QVERIFY(!v->image().isNull());

    // A datum of state 2 chosen while state 1's figures show: state 2's
    // figures come, the datum ringed on its net and Mohr diagram there.
    int second = -1;
    for (int i = 0; i < 70 && second < 0; ++i)
        if (b.w.model->index(i, int(DataColumn::state)).data().toInt() == 2)
            second = i;
    QVERIFY(second >= 0);
    b.w.table->selectRow(second);
    QCOMPARE(b.w.figure_state_box->currentIndex(), 2);
    const DatumRow& row = b.w.model->rows()[std::size_t(b.w.model->datum_index(second))];
    const auto mohr = datum_pixel(plots::Figure::mohr, row, 2);
    QVERIFY(mohr);
    QCOMPARE(b.w.figure_views[2]->highlight(), std::optional<QPointF>(QPointF(mohr->first, mohr->second)));
    QVERIFY(b.w.figure_views[0]->highlight());
    QVERIFY(b.w.states_view->highlight());

    // Saved: the files Tarsel --states --plots writes, by their names.
    const std::string saved = folder / "saved";
    b.save_answer = SavePlan{saved, "mix", plots::Format::svg};
    fs::create_directory(saved);
    const int saved_before = b.finished;
    b.w.action_save->trigger();
    QVERIFY(QTest::qWaitFor([&] { return b.finished > saved_before; }, 60000));
    QVERIFY2(b.errors.isEmpty(), qPrintable(b.errors.join("; ")));
    std::set<std::string> written,
        expected{"mix.cdm", "mix.json", "mix.csv", "mix_hue.bmp", "mix_sat.bmp", "mix_hsv.png", "mix_states.svg"};
    for (const fs::directory_entry& e : fs::directory_iterator(saved))
        written.insert(e.path().filename().string());
    for (const std::string stem : {"mix", "mix_state1", "mix_state2"})
        for (const char* figure : {"_net", "_poles", "_mohr", "_misfit", "_pt", "_dihedra"})
            expected.insert(stem + figure + ".svg");
    QVERIFY(written == expected);
    QCOMPARE(nlohmann::json::parse(read_text(saved + "/mix.json"))["states"].size(), std::size_t(2));

    // One state: the answer of all the data, and the check's line.
    o.states = 1;
    b.w.set_options(o);
    QVERIFY(b.run_to_end());
    const QString report = b.w.report->toPlainText();
    QVERIFY2(report.contains("\nTwo states explain these data better than one: a second state explains "),
             qPrintable(report));
    QCOMPARE(b.w.figure_state_box->count(), 1);
    QVERIFY(!b.w.tabs->isTabVisible(b.w.tabs->indexOf(b.w.states_view)));
    QCOMPARE(b.w.model->index(0, int(DataColumn::membership)).data().toString(), QString());
}

// The declination turns the data as read: changed after the file was
// opened, it applies at the next Run, which reads the file again.
void WorkbenchWindowTest::a_changed_declination_applies_at_the_next_run()
{
    Bench b;
    b.open(TARSEL_EXAMPLE_DATA, "own");
    const double before = b.w.data()->read.data[0].dip_direction; // 137
    WorkbenchOptions o;
    o.resamples = 0;
    o.declination = 10.0;
    b.w.set_options(o);
    QVERIFY(b.run_to_end());
    QCOMPARE(b.w.data()->declination, 10.0);
    QCOMPARE(b.w.data()->read.data[0].dip_direction, before + 10.0);
    QCOMPARE(b.w.model->rows()[0].datum.dip_direction, before + 10.0);
    QCOMPARE(b.w.result()->answer->data[0].datum.dip_direction, before + 10.0);
    QVERIFY(b.w.report->toPlainText().contains("38 data"));
}

void WorkbenchWindowTest::the_event_loop_stays_responsive_through_a_large_run()
{
    test::ScratchFolder folder;
    answer::SyntheticData made;
    made.count = 32767;
    made.seed = 4;
    made.noise = 10.0;
    test::write_text_file(folder / "large.fdt", answer::synthetic_data_text(answer::testing::random_state(8), made));
    Bench b;
    b.open(folder / "large.fdt", "own");
    QCOMPARE(b.w.model->rowCount(), 32767);
    WorkbenchOptions o;
    o.resamples = 100;
    b.w.set_options(o);
    // The loop's ticks timestamped from the start of the run to its answer
    // shown: the longest time between two is the longest block.
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QTimer tick;
    tick.setInterval(5);
    connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    const int before = b.finished;
    clock.start();
    tick.start();
    b.w.action_run->trigger();
    QVERIFY(QTest::qWaitFor([&] { return b.finished > before; }, 280000));
    QTest::qWait(50); // the ticks after the answer is shown
    tick.stop();
    QCOMPARE(b.succeeded, 1);
    QVERIFY(!b.w.figure_views[0]->image().isNull());
    qInfo("longest time between two ticks of the event loop: %lld ms of a %lld ms run", longest, clock.elapsed());
    QVERIFY2(longest <= 100 * slowdown, qPrintable(QString("the event loop was blocked for %1 ms").arg(longest)));
}

} // namespace tarsel::ip

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The settings of the tests in a folder of their own, never the user's.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Tarsel");
    QApplication::setApplicationName("TarselIP workbench tests");
    tarsel::ip::WorkbenchWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "workbench_window_test.moc"
