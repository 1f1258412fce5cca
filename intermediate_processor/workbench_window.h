// The workbench: a window of its own, from a geologist's fault data to the
// answer and its figures. It reads a data file in its notation (Open Data,
// with a preview), shows the data in a table, inverts them on a worker
// thread (Run, Cancel), shows the report and the figures, and saves the
// results (Save Results). The work is workbench_run.h's; the window shows
// it and asks for it.
#pragma once

#include "workbench_run.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QImage>
#include <QMainWindow>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QAction;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QSpinBox;
class QTabWidget;
class QTableView;
class QTableWidget;
class QTimer;

namespace tarsel::ip {

// The table's columns.
enum class DataColumn {
    use,
    line,
    dip_direction,
    dip,
    slip_azimuth,
    slip_plunge,
    sense,
    misfit,
    weight,
    state,
    membership,
    p_axis,
    t_axis,
    warnings,
    count
};

// The data of a file and, after a run, their answers: a row a datum, its
// check box leaving it out of the next run; the rows not explained marked.
// It sorts itself (by numbers, not their text): 32767 rows in a few
// milliseconds, where a proxy's sort through its texts would hold the
// window.
class DataTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit DataTableModel(QObject* parent = nullptr);
    void set_rows(std::vector<DatumRow> rows);
    // In file order.
    const std::vector<DatumRow>& rows() const { return rows_; }
    // The datum (its place in file order) a row of the table shows.
    int datum_index(int row) const { return order_[std::size_t(row)]; }
    // Per datum, whether its box is unchecked.
    std::vector<bool> left_out() const;
    void set_left_out(int datum, bool out);
    void sort(int column, Qt::SortOrder order) override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    void order_rows();

    std::vector<DatumRow> rows_;
    std::vector<bool> out_;
    std::vector<int> order_, place_; // row to datum, datum to row
    int sort_column_ = int(DataColumn::line);
    Qt::SortOrder sort_order_ = Qt::AscendingOrder;
};

// A figure or picture scaled to its place, keeping its proportions, with a
// ring about the highlighted datum.
class FigureView : public QWidget {
    Q_OBJECT

public:
    explicit FigureView(QWidget* parent = nullptr);
    void set_image(const QImage& image);
    const QImage& image() const { return image_; }
    // The ring's centre in the image's pixels; nothing: no ring.
    void set_highlight(std::optional<QPointF> at);
    std::optional<QPointF> highlight() const { return highlight_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    std::optional<QPointF> highlight_;
};

// Open Data: the file, its notation (preset from its extension and first
// line) and a preview of its first lines as the notation reads them.
class OpenDataDialog : public QDialog {
    Q_OBJECT

public:
    OpenDataDialog(double declination, QWidget* parent = nullptr);
    void set_file(const QString& path);
    QString file() const;
    NotationChoice notation() const;
    void set_notation(const std::string& name);

    QLineEdit* path_edit = nullptr;
    QComboBox* notation_box = nullptr;
    QTableWidget* preview = nullptr;
    // Asks for a data file's name; an empty text when cancelled. A test
    // puts its own answer here.
    std::function<QString()> choose_file;

private:
    void show_preview();
    double declination_;
};

class WorkbenchWindow : public QMainWindow {
    Q_OBJECT

public:
    // template_folder: where RBW.bmp and GRY.bmp are, for the grid's pictures.
    explicit WorkbenchWindow(const QString& template_folder, QWidget* parent = nullptr);
    ~WorkbenchWindow() override;

    // File > Open Data...: the dialog, then the file read.
    void open_data_dialog();
    // The file read in a notation ("own", "csv", ...), as the dialog's OK
    // does; false after telling why it could not be.
    bool open_data(const QString& path, const std::string& notation);
    // Run > Run: the data inverted on the worker thread; false when a run
    // could not start (no data, a run going, an option out of range).
    bool run();
    // Run > Cancel: the run asked to stop.
    void cancel();
    bool running() const { return worker_.joinable() && !done_; }
    // File > Save Results...: asks where, then writes every output.
    void save_results_dialog();
    // Writes the results as plan says, asking before replacing; false when
    // nothing was written. The writing runs on the worker thread; done is
    // called when it ends.
    bool save_results(const SavePlan& plan);
    // The options as the panel shows them; and shown.
    WorkbenchOptions options() const;
    void set_options(const WorkbenchOptions& o);
    const WorkbenchResult* result() const { return result_.get(); }
    const WorkbenchData* data() const { return data_.get(); }
    QStringList recent_files() const;

    QAction* action_open_data = nullptr; // Ctrl+D
    QAction* action_save = nullptr;      // Ctrl+S
    QAction* action_close = nullptr;
    QAction* action_run = nullptr;    // Ctrl+R
    QAction* action_cancel = nullptr; // Esc
    QMenu* menu_file = nullptr;
    QMenu* menu_recent = nullptr;
    QMenu* menu_run = nullptr;

    QComboBox* weight_box = nullptr;
    QSpinBox* resamples_box = nullptr;
    QLineEdit* seed_edit = nullptr;
    QDoubleSpinBox* confidence_box = nullptr;
    QDoubleSpinBox* misfit_limit_box = nullptr;
    QComboBox* states_box = nullptr;
    QDoubleSpinBox* declination_box = nullptr;
    QComboBox* format_box = nullptr; // of the saved figures

    QTableView* table = nullptr;
    DataTableModel* model = nullptr;
    QPlainTextEdit* report = nullptr;
    QTabWidget* tabs = nullptr;
    // Whose figures the tabs show: all the data's (0) or state K's (K);
    // enabled when the data were separated.
    QComboBox* figure_state_box = nullptr;
    std::vector<FigureView*> figure_views; // plots::all_figures' order
    FigureView* states_view = nullptr;     // the states' net, its tab shown with the data separated
    FigureView* pictures_view = nullptr;   // the grid's combined picture, hue, sat below
    QComboBox* picture_box = nullptr;      // which of the three
    QLabel* stage = nullptr;
    QProgressBar* stage_bar = nullptr; // the stage
    QProgressBar* fill_bar = nullptr;  // the fill's share
    QLabel* status = nullptr;

    // How messages and questions reach the user; tests answer them.
    std::function<void(const QString&)> show_error;
    std::function<bool(const QStringList& existing)> ask_replace;
    std::function<std::optional<SavePlan>()> choose_save_plan;
    // Opens the dialog and returns its choice (file, notation), or nothing.
    std::function<std::optional<std::pair<QString, std::string>>()> choose_data;
    // Told when a run or a save ends: true when it gave its results.
    std::function<void(bool)> on_finished;

private:
    void build_menus();
    void build_options(QWidget* panel);
    void build_views();
    void build_table(QWidget* parent);
    void build_report(QWidget* parent);
    void build_status_bar();
    void install_dialogs();
    void load_settings();
    void store_settings() const;
    void add_recent(const QString& path);
    void rebuild_recent_menu();
    void start(std::function<void()> work, std::function<void(std::exception_ptr)> done);
    void finish_work();
    void poll_progress();
    void show_result(std::unique_ptr<WorkbenchResult> r, std::vector<DatumRow> rows,
                     std::vector<std::vector<QImage>> figure_sets, QImage states_figure, std::vector<QImage> pictures);
    void show_picture_choice();
    void show_figure_set();
    void clear_figures();
    void highlight_selected();
    void set_busy(bool busy);
    void tell(const QString& text);

    QString template_folder_;
    std::unique_ptr<WorkbenchData> data_;
    std::unique_ptr<WorkbenchResult> result_;
    std::vector<QImage> pictures_; // combined, hue, sat
    // The figures of all the data, then of each state (plots::all_figures'
    // order each); the states' net.
    std::vector<std::vector<QImage>> figure_sets_;
    QImage states_figure_;

    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{true};
    std::function<void(std::exception_ptr)> when_done_;
    std::exception_ptr failure_;
    // What the worker tells, read by the timer.
    std::mutex told_mutex_;
    std::string told_stage_;
    int told_stage_number_ = 0;
    std::atomic<double> fill_share_{0.0};
    QTimer* poll_ = nullptr;
};

} // namespace tarsel::ip
