/*
 * Runs the fault-slip workbench window: data are read from a file, inverted on a worker thread,
 * shown as a sortable table, report and figures, and saved. Opening fills the table with
 * unanswered rows; run() copies the choices and the left-out marks, start() hands the work to the
 * thread, and a timer on the window's thread polls until finish_work() joins it and passes the
 * outcome to a callback. Widgets, data_ and result_ are changed on the window's thread, while the
 * worker shares the stop and done flags, the progress values and the failure. Opening, running and
 * saving refuse to start while work is going on, so the raw pointers given to the worker stay
 * valid.
 */
#include "workbench_window.h"

#include "answer/report.h"
#include "common/stop.h"
#include "net.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <new>
#include <utility>

namespace tarsel::ip {

namespace {

// The length is passed along, so the text needs no terminating zero. Strings from the core are
// taken as UTF-8, the reverse of core().
QString q(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Goes back from Qt text to the core's UTF-8. The size is taken from the encoded bytes, since one
// character may need several: a single e with an acute accent gives a string of length 2.
std::string core(const QString& s)
{
    const QByteArray bytes = s.toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// Fixed notation, never an exponent: 12.34 at the default one place gives "12.3". The weight
// column uses it too, with three places.
QString degrees(double v, int places = 1)
{
    return QString::number(v, 'f', places);
}

// Trend and plunge to one place each, so a trend of 120.04 and a plunge of 30 give "120.0/30.0".
QString axis_text(geometry::Vector v)
{
    const geometry::TrendPlunge a = geometry::axis_of(v);
    return QString("%1/%2").arg(degrees(a.trend), degrees(a.plunge));
}

// The settings' group of the workbench; the original window stores nothing.
constexpr const char* settings_group = "workbench";
// add_recent() drops the oldest entries beyond this count.
constexpr int most_recent_files = 8;

// Indexed together with plots::all_figures in build_views(), so the titles must keep that array's
// order and have an entry for each of its figures.
const char* const figure_titles[] = {"Net", "Poles", "Mohr", "Misfit", "P/T", "Right dihedra"};

// The stages of a run, in order, for the stage bar.
const char* const run_stages[] = {"ranking the grid",       "answering",           "separating the stress states",
                                  "the faults' kinematics", "drawing the figures", "drawing the grid's pictures"};
// Also the top of the stage bar's range, so a stage added to the array lengthens the bar by
// itself.
constexpr int run_stage_count = int(std::size(run_stages));

// Finds a stage by its exact text and counts from 1, so "answering" gives 2. A text that is not in
// run_stages gives 0, which leaves the bar empty; the wording there has to match what the run
// reports.
int stage_number(const std::string& stage)
{
    for (int i = 0; i < run_stage_count; ++i)
        if (stage == run_stages[i])
            return i + 1;
    return 0;
}

} // namespace

// ---- the table -------------------------------------------------------

DataTableModel::DataTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// Replaces the whole table between the begin and end of a model reset, which makes views drop
// their indexes and selection. The marks in out_ start from the rows' own left_out, and the order
// is rebuilt before the reset ends, because the view may read cells right after it. The sort
// column and direction chosen earlier stay in force.
void DataTableModel::set_rows(std::vector<DatumRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    out_.assign(rows_.size(), false);
    for (std::size_t i = 0; i < rows_.size(); ++i)
        out_[i] = rows_[i].left_out;
    order_rows();
    endResetModel();
}

namespace {

// The fit the table shows: under its own state's tensor when a state
// explains the datum, else under the answer of all the data.
const answer::DatumAnswer* shown_fit(const DatumRow& r)
{
    // The state's fit goes first, so the misfit and weight shown belong to the tensor the datum
    // was assigned to. The pointer leads into the row itself and holds only as long as the row
    // does.
    if (r.state_fit)
        return &*r.state_fit;
    return r.fit ? &*r.fit : nullptr;
}

// A datum none explains: with the data separated, no state's; else over
// the answer's misfit limit, or without shear.
bool not_explained_row(const DatumRow& r)
{
    // Once the data are separated the state alone decides, even if the fit under the answer of all
    // the data is over its limit. A row with neither a state nor a fit, as before a run, counts as
    // not flagged.
    if (r.state)
        return r.state->state == 0;
    return r.fit && (r.fit->beyond_limit || r.fit->fit.no_shear);
}

// What a row sorts by in a column: numbers as numbers, a datum without an
// answer first.
double sort_key(DataColumn column, const DatumRow& r, bool out)
{
    // The key is one double whatever the column shows. Missing values become -1, and a datum
    // without shear gets 1000, above any misfit angle in degrees, so ascending order runs from
    // unanswered through small and large misfits to no shear. The two axis columns sort by trend
    // alone; the plunge plays no part.
    switch (column) {
    case DataColumn::use:
        return out ? 0 : 1;
    case DataColumn::line:
        return double(r.datum.line);
    case DataColumn::dip_direction:
        return r.datum.dip_direction;
    case DataColumn::dip:
        return r.datum.dip;
    case DataColumn::slip_azimuth:
        return r.datum.slip_azimuth;
    case DataColumn::slip_plunge:
        return r.datum.slip_plunge;
    case DataColumn::sense:
        return double(r.datum.sense);
    case DataColumn::misfit:
        return !shown_fit(r) ? -1.0 : shown_fit(r)->fit.no_shear ? 1000.0 : shown_fit(r)->fit.misfit;
    case DataColumn::weight:
        return shown_fit(r) ? shown_fit(r)->fit.weight : -1.0;
    case DataColumn::state:
        // Without separation an answered datum counts as state 1, the same number data() displays,
        // so the order agrees with the cells.
        return r.state ? double(r.state->state) : r.fit ? 1.0 : -1.0;
    case DataColumn::membership:
        return r.state && r.state->membership ? *r.state->membership : -1.0;
    case DataColumn::p_axis:
        return r.axes ? geometry::axis_of(r.axes->p).trend : -1.0;
    case DataColumn::t_axis:
        return r.axes ? geometry::axis_of(r.axes->t).trend : -1.0;
    case DataColumn::warnings:
        return double(r.warnings.size());
    case DataColumn::count:
        break;
    }
    return 0.0;
}

} // namespace

// Rebuilds the two maps between view rows and data: order_ gives the datum at a row, place_ the
// row of a datum. With keys 30, 10, 20 in ascending order, order_ is 1, 2, 0 and place_ is 2, 0,
// 1. Both must be renewed together, since sort() and set_left_out() look up place_ while data()
// goes through order_.
void DataTableModel::order_rows()
{
    // Keys are worked out once per row rather than in each comparison, as some of them need an
    // axis computed from a vector.
    std::vector<double> keys(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i)
        keys[i] = sort_key(DataColumn(sort_column_), rows_[i], out_[i]);
    order_.resize(rows_.size());
    for (std::size_t i = 0; i < order_.size(); ++i)
        order_[i] = int(i);
    // Ties stay in file order, whichever way.
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        // Descending order swaps the comparison instead of negating it. Equal keys then compare
        // false both ways, which the sort requires and which lets its stability keep ties in
        // place.
        return sort_order_ == Qt::AscendingOrder ? keys[std::size_t(a)] < keys[std::size_t(b)]
                                                 : keys[std::size_t(a)] > keys[std::size_t(b)];
    });
    place_.resize(order_.size());
    for (std::size_t row = 0; row < order_.size(); ++row)
        place_[std::size_t(order_[row])] = int(row);
}

// Reorders the rows without a reset, so selection and current cell follow their data. The datum
// under each persistent index is noted before order_rows() overwrites order_, then looked up in
// the new place_. If datum 1 was selected at row 1 and the new order puts it first, its index
// moves to row 0 in the same column.
void DataTableModel::sort(int column, Qt::SortOrder order)
{
    // Covers the -1 that Qt uses for no sort column as well as numbers past the last column; the
    // order then stays as it was.
    if (column < 0 || column >= int(DataColumn::count))
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Has to come after the announcement above, in which views save what they want kept as
    // persistent indexes, and before the order changes.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> datums;
    for (const QModelIndex& i : before)
        datums.push_back(order_[std::size_t(i.row())]);
    sort_column_ = column;
    sort_order_ = order;
    order_rows();
    QModelIndexList after;
    for (std::size_t k = 0; k < datums.size(); ++k)
        after.push_back(index(place_[std::size_t(datums[k])], before[qsizetype(k)].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// The marks are indexed by datum, in the order the rows were given to set_rows(), not by the row
// on screen. run() passes this copy to the worker, so later clicks do not reach a run in progress.
std::vector<bool> DataTableModel::left_out() const
{
    return out_;
}

// Takes a datum number, not a view row, and ignores one out of range. The whole row is reported as
// changed because the grey background covers all its columns. The row keeps its place even when
// the table is sorted by this mark, until the next sort.
void DataTableModel::set_left_out(int datum, bool out)
{
    if (datum < 0 || std::size_t(datum) >= out_.size())
        return;
    out_[std::size_t(datum)] = out;
    const int row = place_[std::size_t(datum)];
    const QModelIndex first = index(row, 0), last = index(row, int(DataColumn::count) - 1);
    emit dataChanged(first, last);
}

// A valid parent is a cell, and cells of a table have no children, so it has no rows.
int DataTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int DataTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(DataColumn::count);
}

QVariant DataTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    // Looked up by column number, so the names must stand in the order of DataColumn, with one for
    // each value before count.
    static const char* const names[] = {"Use",        "Line",   "Dip dir.", "Dip",     "Slip az.",
                                        "Slip pl.",   "Sense",  "Misfit",   "Weight",  "State",
                                        "Membership", "P axis", "T axis",   "Warnings"};
    return section >= 0 && section < int(DataColumn::count) ? QVariant(names[section]) : QVariant();
}

Qt::ItemFlags DataTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == int(DataColumn::use))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

// Called by the view when a box is clicked. The box means "use", so the value is inverted:
// unchecking marks the datum as left out. The view row is turned into a datum number first, since
// the marks do not follow the sorting.
bool DataTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != int(DataColumn::use))
        return false;
    set_left_out(datum_index(index.row()), value.toInt() != Qt::Checked);
    return true;
}

// Answers the view for one cell and one role. Roles are settled in turn: check box, background and
// tooltip first, and the text last. Grey for a left-out datum takes precedence over the red of one
// not explained, and its tooltip is suppressed too.
QVariant DataTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || std::size_t(index.row()) >= rows_.size())
        return {};
    // The rows and marks are stored by datum, so the view's row has to go through order_ before
    // either is read.
    const std::size_t datum = std::size_t(order_[std::size_t(index.row())]);
    const DatumRow& r = rows_[datum];
    const auto column = DataColumn(index.column());
    const bool out = out_[datum];
    const bool not_explained = not_explained_row(r);
    const answer::DatumAnswer* fit = shown_fit(r);
    if (role == Qt::CheckStateRole && column == DataColumn::use)
        return out ? Qt::Unchecked : Qt::Checked;
    if (role == Qt::BackgroundRole) {
        if (out)
            return QColor(225, 225, 225);
        if (not_explained)
            return QColor(255, 215, 205);
        return {};
    }
    if (role == Qt::ToolTipRole && not_explained && !out) {
        if (r.state)
            return "Not explained: no stress state fits it within the misfit limit";
        // Reached without a state, where not_explained_row() returns true only if r.fit is set, so
        // the fit can be dereferenced.
        return r.fit->fit.no_shear ? "No shear stress on its plane: no fit" : "Not explained: misfit over the limit";
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case DataColumn::use:
        return {};
    case DataColumn::line:
        return qlonglong(r.datum.line);
    case DataColumn::dip_direction:
        return degrees(r.datum.dip_direction);
    case DataColumn::dip:
        return degrees(r.datum.dip);
    case DataColumn::slip_azimuth:
        return degrees(r.datum.slip_azimuth);
    case DataColumn::slip_plunge:
        return degrees(r.datum.slip_plunge);
    case DataColumn::sense:
        return QString(QChar(r.datum.sense));
    case DataColumn::misfit:
        if (!fit)
            return {};
        // A misfit angle has no meaning when the plane carries no shear stress, so words stand in
        // place of the number.
        return fit->fit.no_shear ? QString("no shear") : degrees(fit->fit.misfit);
    case DataColumn::weight:
        return fit ? QVariant(degrees(fit->fit.weight, 3)) : QVariant();
    case DataColumn::state:
        // Separated: its state, 0 for none, as the CSV has it; else every
        // datum answered is of the one state.
        if (r.state)
            return r.state->state;
        return r.fit ? QVariant(1) : QVariant();
    case DataColumn::membership:
        // To three places, as the CSV; none without resamples.
        return r.state && r.state->membership ? QVariant(q(answer::fixed(*r.state->membership, 3))) : QVariant();
    case DataColumn::p_axis:
        return r.axes ? QVariant(axis_text(r.axes->p)) : QVariant();
    case DataColumn::t_axis:
        return r.axes ? QVariant(axis_text(r.axes->t)) : QVariant();
    case DataColumn::warnings:
        // The first warning in full and a count of the rest: three warnings show the first
        // followed by " (and 2 more)", and none gives an empty text.
        return q(r.warnings.empty() ? std::string() : r.warnings.front()) +
               (r.warnings.size() > 1 ? QString(" (and %1 more)").arg(r.warnings.size() - 1) : QString());
    case DataColumn::count:
        break;
    }
    return {};
}

// ---- a figure --------------------------------------------------------

FigureView::FigureView(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(200, 200);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Keeps the ring, whose position is in pixels of the image. Callers that show another set of
// figures set the ring anew afterwards through highlight_selected().
void FigureView::set_image(const QImage& image)
{
    image_ = image;
    update();
}

void FigureView::set_highlight(std::optional<QPointF> at)
{
    highlight_ = at;
    update();
}

// Fits the image into the widget at its own proportions, centred on white, and draws the ring over
// it. An 800 by 600 image in a 400 by 400 widget becomes 400 by 300 with its top at 50; the scale
// is 0.5, so a ring at image point 200, 100 is drawn at 100, 100.
void FigureView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (image_.isNull())
        return;
    const QSize size = image_.size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect place(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(place, image_);
    if (highlight_) {
        // One factor serves both directions because the proportions are kept. The radius and pen
        // below are in widget units, so the ring looks the same size however small the figure is.
        const double scale = double(size.width()) / double(image_.width());
        const QPointF centre(place.left() + highlight_->x() * scale, place.top() + highlight_->y() * scale);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(230, 0, 120), 2.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, 9.0, 9.0);
    }
}

// ---- Open Data -------------------------------------------------------

OpenDataDialog::OpenDataDialog(double declination, QWidget* parent) : QDialog(parent), declination_(declination)
{
    setObjectName("OpenDataDialog");
    setWindowTitle("Open Data");
    auto* layout = new QVBoxLayout(this);
    auto* file_row = new QHBoxLayout;
    path_edit = new QLineEdit(this);
    path_edit->setObjectName("path_edit");
    auto* browse = new QPushButton("&Browse...", this);
    file_row->addWidget(new QLabel("Data file:", this));
    file_row->addWidget(path_edit, 1);
    file_row->addWidget(browse);
    layout->addLayout(file_row);

    auto* notation_row = new QHBoxLayout;
    notation_box = new QComboBox(this);
    notation_box->setObjectName("notation_box");
    // The label is what the user sees and the name is kept as the item's data. notation() and
    // set_notation() work by the name, so labels can change freely.
    for (const NotationChoice& c : notation_choices())
        notation_box->addItem(q(c.label), q(c.name));
    notation_row->addWidget(new QLabel("Notation:", this));
    notation_row->addWidget(notation_box, 1);
    layout->addLayout(notation_row);

    preview = new QTableWidget(0, 3, this);
    preview->setObjectName("preview");
    preview->setHorizontalHeaderLabels({"Line", "As written", "As read"});
    preview->horizontalHeader()->setStretchLastSection(true);
    preview->verticalHeader()->hide();
    preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(preview, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    resize(760, 420);

    // Held as a function so that the file dialog can be replaced. It starts in the folder of the
    // file now named and returns an empty string when cancelled, which leaves the path alone.
    choose_file = [this] {
        return QFileDialog::getOpenFileName(this, "Open Data", QFileInfo(file()).absolutePath(),
                                            "Fault-slip data (*.fdt *.txt *.dat *.csv);;All files (*)");
    };
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = choose_file();
        if (!chosen.isEmpty())
            set_file(chosen);
    });
    connect(path_edit, &QLineEdit::editingFinished, this, [this] { set_file(path_edit->text()); });
    connect(notation_box, &QComboBox::currentIndexChanged, this, [this] { show_preview(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Sets the path, picks the notation guessed for the file and refreshes the preview. Signals of the
// notation box are blocked meanwhile: its change would call show_preview() too, and the file would
// be read twice.
void OpenDataDialog::set_file(const QString& path)
{
    path_edit->setText(path);
    const QSignalBlocker quiet(notation_box);
    set_notation(guess_notation(core(path)).name);
    show_preview();
}

QString OpenDataDialog::file() const
{
    return path_edit->text();
}

// The argument of value_or is evaluated even when the lookup succeeds, so "own" must remain a
// known notation name.
NotationChoice OpenDataDialog::notation() const
{
    return notation_choice(core(notation_box->currentData().toString())).value_or(*notation_choice("own"));
}

// A name that is not in the list leaves the choice as it is.
void OpenDataDialog::set_notation(const std::string& name)
{
    const int at = notation_box->findData(q(name));
    if (at >= 0)
        notation_box->setCurrentIndex(at);
}

// Reads the start of the chosen file in the chosen notation and puts each line's reading beside
// its text. Old rows are cleared first, so an empty path or a failed read leaves none of the
// previous file's lines behind.
void OpenDataDialog::show_preview()
{
    preview->setRowCount(0);
    if (file().isEmpty())
        return;
    std::vector<PreviewLine> lines;
    try {
        lines = preview_lines(core(file()), notation(), declination_);
    } catch (const std::exception& e) {
        // The failure goes into the "As read" column of a single row, so a wrong path or notation
        // can be corrected without a message box in between.
        preview->setRowCount(1);
        preview->setItem(0, 2, new QTableWidgetItem(q(e.what())));
        return;
    }
    preview->setRowCount(int(lines.size()));
    for (int i = 0; i < int(lines.size()); ++i) {
        const PreviewLine& l = lines[std::size_t(i)];
        QString reading = q(l.reading);
        for (const std::string& w : l.warnings)
            reading += "; warning: " + q(w);
        auto* read = new QTableWidgetItem(reading);
        // A failed line is red even if it also has warnings; brown is for lines that were read
        // with warnings.
        if (l.failed)
            read->setForeground(QColor(180, 0, 0));
        else if (!l.warnings.empty())
            read->setForeground(QColor(150, 90, 0));
        preview->setItem(i, 0, new QTableWidgetItem(QString::number(l.line)));
        preview->setItem(i, 1, new QTableWidgetItem(q(l.text)));
        preview->setItem(i, 2, read);
    }
    preview->resizeColumnToContents(0);
    preview->resizeColumnToContents(1);
}

// ---- the workbench ---------------------------------------------------

WorkbenchWindow::WorkbenchWindow(const QString& template_folder, QWidget* parent)
    : QMainWindow(parent), template_folder_(template_folder)
{
    setObjectName("WorkbenchWindow");
    setWindowTitle("TarselIP workbench");
    auto* central = new QSplitter(Qt::Vertical, this);
    auto* top = new QSplitter(Qt::Horizontal, central);
    auto* panel = new QWidget(top);
    build_options(panel);
    build_table(top);
    top->addWidget(panel);
    top->addWidget(table);
    top->setStretchFactor(1, 1);

    auto* bottom = new QSplitter(Qt::Horizontal, central);
    auto* figures = new QWidget(bottom);
    auto* figures_layout = new QVBoxLayout(figures);
    figures_layout->setContentsMargins(0, 0, 0, 0);
    auto* chooser = new QHBoxLayout;
    figure_state_box = new QComboBox(figures);
    figure_state_box->setObjectName("figure_state_box");
    figure_state_box->setToolTip("With the data separated into stress states: all the data's figures or a state's");
    chooser->addWidget(new QLabel("Figures of:", figures));
    chooser->addWidget(figure_state_box, 1);
    figures_layout->addLayout(chooser);
    tabs = new QTabWidget(figures);
    tabs->setObjectName("figure_tabs");
    figures_layout->addWidget(tabs, 1);
    build_views();
    build_report(bottom);
    bottom->addWidget(figures);
    bottom->addWidget(report);
    bottom->setSizes({540, 740});
    central->addWidget(top);
    central->addWidget(bottom);
    central->setSizes({260, 640});
    setCentralWidget(central);

    build_status_bar();

    build_menus();
    load_settings();

    install_dialogs();

    // Started by start() and stopped by finish_work(), so it ticks only while there is work.
    // Polling keeps widget updates on the window's thread; the worker touches no widget.
    poll_ = new QTimer(this);
    poll_->setInterval(30);
    connect(poll_, &QTimer::timeout, this, &WorkbenchWindow::poll_progress);
    // The selection model is created by setModel() in build_table(), so this connection has to
    // come after it, and another setModel() would need it made again.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &WorkbenchWindow::highlight_selected);
    connect(tabs, &QTabWidget::currentChanged, this, &WorkbenchWindow::highlight_selected);
    connect(figure_state_box, &QComboBox::currentIndexChanged, this, &WorkbenchWindow::show_figure_set);
    resize(1200, 860);
    // Sets which actions can be used at the start: with no data and no result, neither running nor
    // saving.
    set_busy(false);
}

void WorkbenchWindow::build_table(QWidget* parent)
{
    model = new DataTableModel(this);
    table = new QTableView(parent);
    table->setObjectName("data_table");
    table->setModel(model);
    table->setSortingEnabled(true);
    // Starts with the data as they stand in the file, whatever column the header would take by
    // default.
    table->sortByColumn(int(DataColumn::line), Qt::AscendingOrder);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setDefaultSectionSize(72);
    table->setColumnWidth(int(DataColumn::use), 40);
    table->setColumnWidth(int(DataColumn::membership), 92);
    table->setColumnWidth(int(DataColumn::p_axis), 96);
    table->setColumnWidth(int(DataColumn::t_axis), 96);
}

void WorkbenchWindow::build_report(QWidget* parent)
{
    report = new QPlainTextEdit(parent);
    report->setObjectName("report");
    report->setReadOnly(true);
    report->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(fixed.pointSizeF() * 0.85);
    report->setFont(fixed);
}

// Two bars show progress: one counts the stages finished or under way, the other gives a
// percentage reported by the run. The status text takes the remaining width.
void WorkbenchWindow::build_status_bar()
{
    stage = new QLabel(this);
    stage->setObjectName("stage");
    stage_bar = new QProgressBar(this);
    stage_bar->setRange(0, run_stage_count);
    stage_bar->setValue(0);
    stage_bar->setMaximumWidth(160);
    fill_bar = new QProgressBar(this);
    fill_bar->setRange(0, 100);
    fill_bar->setValue(0);
    fill_bar->setMaximumWidth(160);
    status = new QLabel(this);
    status->setObjectName("status");
    statusBar()->addWidget(stage);
    statusBar()->addWidget(stage_bar);
    statusBar()->addWidget(fill_bar);
    statusBar()->addWidget(status, 1);
}

// The dialogs the window asks through; the tests put their own in place.
void WorkbenchWindow::install_dialogs()
{
    show_error = [this](const QString& text) { QMessageBox::warning(this, "TarselIP workbench", text); };
    ask_replace = [this](const QStringList& existing) {
        return QMessageBox::question(this, "TarselIP workbench",
                                     "These files exist and would be replaced:\n" + existing.join("\n") +
                                         "\nReplace them?") == QMessageBox::Yes;
    };
    // The file chosen supplies just a folder and a stem, and the format comes from the options
    // panel. Choosing "site.v2.cdm" gives the stem "site.v2", as only the last suffix is cut off.
    // An unknown format name falls back to png.
    choose_save_plan = [this]() -> std::optional<SavePlan> {
        const QString suggested = data_ ? QFileInfo(q(data_->file)).absoluteFilePath() : QString();
        // The dialog's own question is turned off because it would cover one name alone;
        // save_results() asks about all the files that the save would replace.
        const QString chosen = QFileDialog::getSaveFileName(this, "Save Results", suggested, "Result file (*.cdm)",
                                                            nullptr, QFileDialog::DontConfirmOverwrite);
        if (chosen.isEmpty())
            return std::nullopt;
        const QFileInfo info(chosen);
        const std::optional<plots::Format> format = plots::format_named(core(format_box->currentText()));
        return SavePlan{core(info.absolutePath()), core(info.completeBaseName()), format.value_or(plots::Format::png)};
    };
    // The preview is given the declination now in the options, so the lines show as they would be
    // read. With data already open the dialog starts from their file.
    choose_data = [this]() -> std::optional<std::pair<QString, std::string>> {
        OpenDataDialog dialog(declination_box->value(), this);
        if (data_)
            dialog.set_file(q(data_->file));
        if (dialog.exec() != QDialog::Accepted || dialog.file().isEmpty())
            return std::nullopt;
        return std::pair{dialog.file(), dialog.notation().name};
    };
}

// Asks the work to stop and waits for it. The worker uses members of this window, and a
// std::thread destroyed while joinable ends the program. The callback of the work is not called in
// this case.
WorkbenchWindow::~WorkbenchWindow()
{
    stop_ = true;
    if (worker_.joinable())
        worker_.join();
}

void WorkbenchWindow::build_menus()
{
    menu_file = menuBar()->addMenu("&File");
    action_open_data = menu_file->addAction("Open &Data...");
    action_open_data->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    connect(action_open_data, &QAction::triggered, this, &WorkbenchWindow::open_data_dialog);
    action_save = menu_file->addAction("&Save Results...");
    action_save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(action_save, &QAction::triggered, this, &WorkbenchWindow::save_results_dialog);
    menu_recent = menu_file->addMenu("&Recent Files");
    menu_file->addSeparator();
    action_close = menu_file->addAction("&Close");
    connect(action_close, &QAction::triggered, this, &QWidget::close);

    menu_run = menuBar()->addMenu("&Run");
    action_run = menu_run->addAction("&Run");
    action_run->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(action_run, &QAction::triggered, this, [this] { run(); });
    action_cancel = menu_run->addAction("&Cancel");
    action_cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(action_cancel, &QAction::triggered, this, &WorkbenchWindow::cancel);
}

// Creates the option boxes, with ranges and decimals that limit what options() can return. Their
// starting values are set later by load_settings().
void WorkbenchWindow::build_options(QWidget* panel)
{
    auto* form = new QFormLayout(panel);
    weight_box = new QComboBox(panel);
    weight_box->addItems({"1 cosine", "2 linear", "3 tangent", "4 hyperbolic tangent"});
    resamples_box = new QSpinBox(panel);
    resamples_box->setRange(0, 1000000);
    seed_edit = new QLineEdit(panel);
    // Any text may be typed here; run() refuses a seed that is not a whole number and says why.
    seed_edit->setValidator(nullptr);
    confidence_box = new QDoubleSpinBox(panel);
    confidence_box->setRange(1.0, 99.9);
    confidence_box->setDecimals(1);
    confidence_box->setSuffix(" %");
    misfit_limit_box = new QDoubleSpinBox(panel);
    misfit_limit_box->setRange(0.0, 180.0);
    misfit_limit_box->setDecimals(1);
    misfit_limit_box->setSuffix(" deg");
    states_box = new QComboBox(panel);
    // The number of states is the item's data, with 0 standing for auto. The item for 1 must stay
    // at index 0, since set_options() falls back to that index when it finds no match.
    states_box->addItem("1, with the two-state check", 1);
    states_box->addItem("auto, chosen by the data", 0);
    for (int k = 2; k <= states::most_states; ++k)
        states_box->addItem(QString::number(k), k);
    states_box->setToolTip("1: one answer of all the data, and a line when two states explain them better;\n"
                           "auto or 2 to " +
                           QString::number(states::most_states) +
                           ": the data separated into that many stress states, each answered on its own data");
    declination_box = new QDoubleSpinBox(panel);
    declination_box->setRange(-180.0, 180.0);
    declination_box->setDecimals(2);
    declination_box->setSuffix(" deg");
    declination_box->setToolTip("Turns the data as read; a change applies at the next Run, which reads the file again");
    format_box = new QComboBox(panel);
    format_box->addItems({"png", "svg", "pdf"});
    form->addRow("Weight function", weight_box);
    form->addRow("Resamples", resamples_box);
    form->addRow("Seed", seed_edit);
    form->addRow("Confidence", confidence_box);
    form->addRow("Misfit limit", misfit_limit_box);
    form->addRow("Stress states", states_box);
    form->addRow("Declination", declination_box);
    form->addRow("Figures saved as", format_box);
}

// Adds one view for each entry of plots::all_figures. figure_views keeps that order, and
// show_figure_set() and highlight_selected() rely on it to match views to images and figures by
// index. The net of the states is kept outside the list and its tab stays hidden until a run
// delivers such a figure.
void WorkbenchWindow::build_views()
{
    for (std::size_t i = 0; i < std::size(plots::all_figures); ++i) {
        auto* view = new FigureView(tabs);
        view->setObjectName(QString("figure_") + QString(plots::suffix_of(plots::all_figures[i])).mid(1));
        figure_views.push_back(view);
        tabs->addTab(view, figure_titles[i]);
    }
    states_view = new FigureView(tabs);
    states_view->setObjectName("figure_states");
    tabs->addTab(states_view, "States");
    tabs->setTabVisible(tabs->indexOf(states_view), false);
    auto* page = new QWidget(tabs);
    auto* layout = new QVBoxLayout(page);
    picture_box = new QComboBox(page);
    // The order must match the list of pictures that run() builds: combined, hue, saturation.
    picture_box->addItems({"Combined picture", "Hue picture (stress ratio)", "Saturation picture (fitness)"});
    pictures_view = new FigureView(page);
    pictures_view->setObjectName("grid_pictures");
    layout->addWidget(picture_box);
    layout->addWidget(pictures_view, 1);
    tabs->addTab(page, "Grid pictures");
    connect(picture_box, &QComboBox::currentIndexChanged, this, &WorkbenchWindow::show_picture_choice);
}

// Collects the options from the boxes. The weight functions are numbered from 1, so box index 2
// gives number 3. A seed that cannot be read becomes 1 here; run() checks the text before it calls
// this, so a run never uses that substitute for a mistyped seed.
WorkbenchOptions WorkbenchWindow::options() const
{
    WorkbenchOptions o;
    o.weight_number = weight_box->currentIndex() + 1;
    o.resamples = resamples_box->value();
    bool ok = false;
    o.seed = seed_edit->text().trimmed().toULongLong(&ok);
    if (!ok)
        o.seed = 1;
    o.confidence = confidence_box->value();
    o.misfit_limit = misfit_limit_box->value();
    o.states = states_box->currentData().toInt();
    o.declination = declination_box->value();
    return o;
}

// Out-of-range values are brought in rather than refused: a weight number of 7 becomes 4 and so
// index 3, and the numeric boxes clamp by themselves. A number of states with no item gives index
// -1 from the search and is raised to 0, the item for one state.
void WorkbenchWindow::set_options(const WorkbenchOptions& o)
{
    weight_box->setCurrentIndex(std::clamp(o.weight_number, 1, 4) - 1);
    resamples_box->setValue(o.resamples);
    seed_edit->setText(QString::number(qulonglong(o.seed)));
    confidence_box->setValue(o.confidence);
    misfit_limit_box->setValue(o.misfit_limit);
    states_box->setCurrentIndex(std::max(0, states_box->findData(o.states)));
    declination_box->setValue(o.declination);
}

// Compatibility: the original window stores nothing; the workbench keeps
// its options and recent files, never the projection of the pictures.
void WorkbenchWindow::load_settings()
{
    QSettings settings;
    settings.beginGroup(settings_group);
    WorkbenchOptions o;
    o.weight_number = settings.value("weight_function", o.weight_number).toInt();
    o.resamples = settings.value("resamples", o.resamples).toInt();
    o.seed = settings.value("seed", qulonglong(o.seed)).toULongLong();
    o.confidence = settings.value("confidence", o.confidence).toDouble();
    o.misfit_limit = settings.value("misfit_limit", o.misfit_limit).toDouble();
    o.states = settings.value("states", o.states).toInt();
    o.declination = settings.value("declination", o.declination).toDouble();
    // A count the separation cannot make (the first workbench offered up
    // to 9, inverting one state) falls back to one state alone.
    if (o.states < 0 || o.states > states::most_states)
        o.states = WorkbenchOptions{}.states;
    // Stored values may have been changed by hand or come out of range. If the set is refused, all
    // of it goes back to the defaults, as the reason does not say which value to replace.
    if (options_refusal(o))
        o = WorkbenchOptions{};
    set_options(o);
    const int format = format_box->findText(settings.value("figure_format", "png").toString());
    format_box->setCurrentIndex(std::max(0, format));
    settings.endGroup();
    rebuild_recent_menu();
}

// Called once a run is accepted and once a save goes ahead. Recent files are written separately by
// add_recent().
void WorkbenchWindow::store_settings() const
{
    QSettings settings;
    settings.beginGroup(settings_group);
    const WorkbenchOptions o = options();
    settings.setValue("weight_function", o.weight_number);
    settings.setValue("resamples", o.resamples);
    settings.setValue("seed", qulonglong(o.seed));
    settings.setValue("confidence", o.confidence);
    settings.setValue("misfit_limit", o.misfit_limit);
    settings.setValue("states", o.states);
    settings.setValue("declination", o.declination);
    settings.setValue("figure_format", format_box->currentText());
    settings.endGroup();
}

QStringList WorkbenchWindow::recent_files() const
{
    QSettings settings;
    return settings.value(QString(settings_group) + "/recent_files").toStringList();
}

// Moves the file to the front of the list. The absolute path is used so that one file opened
// through different relative paths has a single entry. With eight files stored, a new one pushes
// out the last, while reopening the third just moves it to the front.
void WorkbenchWindow::add_recent(const QString& path)
{
    QStringList files = recent_files();
    const QString full = QFileInfo(path).absoluteFilePath();
    files.removeAll(full);
    files.prepend(full);
    while (files.size() > most_recent_files)
        files.removeLast();
    QSettings settings;
    settings.setValue(QString(settings_group) + "/recent_files", files);
    rebuild_recent_menu();
}

// Builds the menu again from the stored list. The path is captured by value because the list is
// local to this call. The notation is not stored, so it is guessed from the file each time.
void WorkbenchWindow::rebuild_recent_menu()
{
    menu_recent->clear();
    const QStringList files = recent_files();
    for (const QString& f : files) {
        QAction* a = menu_recent->addAction(f);
        connect(a, &QAction::triggered, this, [this, f] { open_data(f, guess_notation(core(f)).name); });
    }
    menu_recent->setEnabled(!files.isEmpty());
}

void WorkbenchWindow::tell(const QString& text)
{
    status->setText(text);
    show_error(text);
}

void WorkbenchWindow::open_data_dialog()
{
    if (running())
        return;
    if (const auto chosen = choose_data())
        open_data(chosen->first, chosen->second);
}

// Reads a file and makes it the window's data, returning false if it cannot or if work is going
// on. On success the result, report and figures of the earlier data are cleared, and the table
// shows rows without answers.
bool WorkbenchWindow::open_data(const QString& path, const std::string& notation)
{
    if (running())
        return false;
    const std::optional<NotationChoice> choice = notation_choice(notation);
    if (!choice) {
        tell(QString("The notation %1 is none of those the workbench reads.").arg(q(notation)));
        return false;
    }
    const std::string file = core(path);
    try {
        // The file is read completely before data_ is touched, so an exception leaves the earlier
        // data and their result in place.
        auto read = std::make_unique<WorkbenchData>(read_workbench_data(file, *choice, declination_box->value()));
        data_ = std::move(read);
    } catch (...) {
        // What the window showed stays.
        tell(q(data_error_text(file, std::current_exception())));
        return false;
    }
    // The result belongs to the data just replaced. It must go before set_busy() below, which
    // would otherwise leave saving enabled.
    result_.reset();
    model->set_rows(datum_rows(*data_, nullptr));
    report->clear();
    clear_figures();
    pictures_.clear();
    pictures_view->set_image({});
    setWindowTitle("TarselIP workbench - " + QFileInfo(path).fileName());
    status->setText(QString("%1 data read from %2 (%3), %4 warnings")
                        .arg(data_->read.data.size())
                        .arg(QFileInfo(path).fileName(), q(choice->name))
                        .arg(data_->read.warnings.size()));
    add_recent(path);
    set_busy(false);
    return true;
}

// Derives what can be clicked from the busy flag and from which of data_ and result_ exist. Call
// it after changing either of them, as the actions do not follow by themselves.
void WorkbenchWindow::set_busy(bool busy)
{
    action_open_data->setEnabled(!busy);
    menu_recent->setEnabled(!busy && !recent_files().isEmpty());
    action_run->setEnabled(!busy && data_ != nullptr);
    action_cancel->setEnabled(busy);
    action_save->setEnabled(!busy && result_ != nullptr);
}

// Runs work on the worker thread and later calls done on the window's thread, with the exception
// that ended the work or a null pointer. The caller must have checked that nothing is running,
// because assigning to a thread still joinable ends the program. Flags and progress are reset
// before the thread starts, so it cannot see a stop meant for earlier work.
void WorkbenchWindow::start(std::function<void()> work, std::function<void(std::exception_ptr)> done)
{
    stop_ = false;
    done_ = false;
    failure_ = nullptr;
    fill_share_ = 0.0;
    {
        const std::lock_guard<std::mutex> lock(told_mutex_);
        told_stage_.clear();
        told_stage_number_ = 0;
    }
    when_done_ = std::move(done);
    set_busy(true);
    worker_ = std::thread([this, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            // An exception leaving the thread's function would end the program, so it is kept here
            // and handed over by finish_work().
            failure_ = std::current_exception();
        }
        // Set last, after any failure is stored, so whoever sees it finds the outcome complete.
        done_ = true;
    });
    poll_->start();
}

// Copies the worker's progress into the widgets at each tick. The stage's text and number are read
// under one lock, so they belong together. A share of 0.426 shows as 43 percent.
void WorkbenchWindow::poll_progress()
{
    {
        const std::lock_guard<std::mutex> lock(told_mutex_);
        stage->setText(q(told_stage_));
        stage_bar->setValue(told_stage_number_);
    }
    fill_bar->setValue(int(std::lround(fill_share_.load() * 100.0)));
    if (done_)
        finish_work();
}

// Joins the worker before reading failure_ or calling back, so nothing is still being written when
// the callback takes over the results.
void WorkbenchWindow::finish_work()
{
    poll_->stop();
    if (worker_.joinable())
        worker_.join();
    stage_bar->setValue(0);
    fill_bar->setValue(0);
    stage->clear();
    // The callback is moved out before it is called. It may lead to new work being started, and
    // start() would then overwrite when_done_ while that function was still executing.
    auto done = std::move(when_done_);
    when_done_ = nullptr;
    const std::exception_ptr failure = failure_;
    // Comes before the callback, so that the callback finds the window idle. When the callback
    // brings a new result, show_result() calls this again to enable saving.
    set_busy(false);
    if (done)
        done(failure);
}

// This is only a request: the work ends when it next looks at the flag. The usual path through
// finish_work() then reports the stop.
void WorkbenchWindow::cancel()
{
    if (running())
        stop_ = true;
}

namespace {

// Bytes that cannot be decoded give a null image, which FigureView shows as plain white.
QImage png_image(const std::vector<std::uint8_t>& bytes)
{
    QImage image;
    image.loadFromData(bytes.data(), int(bytes.size()), "PNG");
    return image;
}

// Looks at the stop flag before decoding each picture, so cancelling takes effect within a set as
// well.
std::vector<QImage> png_images(const std::vector<std::vector<std::uint8_t>>& pngs, const std::atomic<bool>* stop)
{
    std::vector<QImage> images;
    for (const std::vector<std::uint8_t>& png : pngs) {
        stop_if_asked(stop);
        images.push_back(png_image(png));
    }
    return images;
}

// Whatever ended a run or a save, in one line.
QString failure_text(const std::string& data_file, std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Stopped&) {
        // The callback in run() compares with this exact sentence to leave out the message box
        // after a cancelled run, so the two must be changed together.
        return "The run was stopped; nothing of it was kept.";
    } catch (const Error&) {
        return q(data_error_text(data_file, std::current_exception()));
    } catch (const std::bad_alloc&) {
        return q(data_file) + ": not enough memory for the run";
    } catch (const std::exception& e) {
        return q(data_file) + ": " + e.what();
    }
}

// A seed as the command line takes it: decimal digits alone, within 64 bits.
bool whole_seed(const QString& text)
{
    bool whole = false;
    text.trimmed().toULongLong(&whole);
    return whole && !text.trimmed().startsWith('+');
}

} // namespace

// Checks the options, then inverts the data on the worker thread and shows the outcome. It returns
// true once the work has started, not when it is finished; on_finished tells the end. Options that
// are refused are not stored.
bool WorkbenchWindow::run()
{
    if (running() || !data_)
        return false;
    if (!whole_seed(seed_edit->text())) {
        tell("The seed must be a whole number from 0 to 18446744073709551615.");
        return false;
    }
    const WorkbenchOptions o = options();
    if (const std::optional<std::string> why = options_refusal(o)) {
        tell(q(*why));
        return false;
    }
    store_settings();
    // Everything the worker makes is gathered here and moved into the window after success. A
    // failed or stopped run therefore leaves the table, figures and result as they were.
    struct Pending {
        std::unique_ptr<WorkbenchData> data; // read again, turned by another declination
        std::unique_ptr<WorkbenchResult> result;
        std::vector<DatumRow> rows;
        std::vector<std::vector<QImage>> figure_sets;
        QImage states_figure;
        std::vector<QImage> pictures;
    };
    // Shared because both functions given to start() need it, and std::function requires what it
    // holds to be copyable, which a unique_ptr is not.
    auto pending = std::make_shared<Pending>();
    const std::vector<bool> left_out = model->left_out();
    // The worker reads the data through this pointer without a lock. That holds because
    // open_data() refuses during a run, and the callback replaces data_ after the thread is
    // joined.
    const WorkbenchData* opened = data_.get();
    const std::string folder = core(template_folder_);
    start(
        [this, pending, left_out, opened, o, folder] {
            // The declination turns the data as read: a changed one reads
            // the file again, in the same notation.
            const WorkbenchData* data = opened;
            // Compared exactly, which works because the opened value came from the same box: an
            // untouched box gives the same number again.
            if (o.declination != opened->declination) {
                pending->data =
                    std::make_unique<WorkbenchData>(read_workbench_data(opened->file, opened->notation, o.declination));
                data = pending->data.get();
            }
            RunProgress progress;
            progress.stage = [this](const std::string& s) {
                const std::lock_guard<std::mutex> lock(told_mutex_);
                told_stage_ = s;
                told_stage_number_ = stage_number(s);
            };
            progress.fill = [this](double share) { fill_share_ = share; };
            pending->result =
                std::make_unique<WorkbenchResult>(run_workbench(*data, left_out, o, folder, progress, &stop_));
            // Every picture is made here, not on the window's thread.
            const WorkbenchResult& r = *pending->result;
            // The set of all the data has to be first, followed by the states in order, so that
            // set k is state k. figure_state_box lists its items the same way.
            pending->figure_sets.push_back(png_images(r.figures, &stop_));
            for (const std::vector<std::vector<std::uint8_t>>& state : r.state_figures)
                pending->figure_sets.push_back(png_images(state, &stop_));
            if (!r.states_figure.empty())
                pending->states_figure = png_image(r.states_figure);
            const GridPictures& p = pending->result->pictures;
            pending->pictures = {to_qimage(p.combined), to_qimage(p.hue), to_qimage(p.sat)};
            // Made from the data actually used, which are the ones read again if the declination
            // changed.
            pending->rows = datum_rows(*data, pending->result.get());
        },
        [this, pending](std::exception_ptr failure) {
            if (failure) {
                const QString text = failure_text(data_->file, failure);
                status->setText(text);
                if (text != "The run was stopped; nothing of it was kept.")
                    show_error(text);
                if (on_finished)
                    on_finished(false);
                return;
            }
            // The turned data take over before the result is shown, so that data_, the rows and
            // the answer agree on the declination.
            if (pending->data)
                data_ = std::move(pending->data);
            show_result(std::move(pending->result), std::move(pending->rows), std::move(pending->figure_sets),
                        std::move(pending->states_figure), std::move(pending->pictures));
            if (on_finished)
                on_finished(true);
        });
    // Set after start(), yet it cannot overwrite the final text: the callback comes from the
    // timer, which needs the event loop to run again.
    status->setText("Running...");
    return true;
}

// Takes over everything a successful run made. result_ is set first because the report, the list
// of states and the highlighting all read it.
void WorkbenchWindow::show_result(std::unique_ptr<WorkbenchResult> r, std::vector<DatumRow> rows,
                                  std::vector<std::vector<QImage>> figure_sets, QImage states_figure,
                                  std::vector<QImage> pictures)
{
    result_ = std::move(r);
    // The rows carry the boxes of the run, made on the worker's thread.
    model->set_rows(std::move(rows));
    // A run without an answer is still a result: the reason stands where the report would be.
    report->setPlainText(result_->answer ? q(result_->report) : q(result_->none));
    figure_sets_ = std::move(figure_sets);
    states_figure_ = std::move(states_figure);
    {
        // Clearing and filling the box would otherwise call show_figure_set() while the list is
        // half built. The first item becomes the current one, so a new result opens on all the
        // data, and the figures are shown by the explicit call further down.
        const QSignalBlocker quiet(figure_state_box);
        figure_state_box->clear();
        figure_state_box->addItem("All the data");
        if (result_->states)
            for (std::size_t k = 0; k < result_->states->states.size(); ++k)
                figure_state_box->addItem(QString("State %1 of %2 (%3 data)")
                                              .arg(k + 1)
                                              .arg(result_->states->states.size())
                                              .arg(result_->states->states[k].data.size()));
        figure_state_box->setEnabled(figure_state_box->count() > 1);
    }
    states_view->set_image(states_figure_);
    tabs->setTabVisible(tabs->indexOf(states_view), !states_figure_.isNull());
    pictures_ = std::move(pictures);
    show_picture_choice();
    show_figure_set();
    QString told = result_->answer ? QString("Inverted %1 data").arg(result_->answer->data.size()) : q(result_->none);
    if (result_->states)
        told += QString(", %1 stress states").arg(result_->states->states.size());
    status->setText(told);
    set_busy(false);
}

// Empties the figures and the lists behind them. The box is cleared with its signals blocked, so
// the views are blanked here directly.
void WorkbenchWindow::clear_figures()
{
    figure_sets_.clear();
    states_figure_ = QImage();
    const QSignalBlocker quiet(figure_state_box);
    figure_state_box->clear();
    figure_state_box->setEnabled(false);
    for (FigureView* v : figure_views)
        v->set_image({});
    states_view->set_image({});
    tabs->setTabVisible(tabs->indexOf(states_view), false);
}

// The figures of the set chosen: all the data's, or a state's.
void WorkbenchWindow::show_figure_set()
{
    // An empty box has index -1, taken as the set of all the data. A missing set or image blanks
    // its view rather than leaving an old figure there.
    const int at = std::max(0, figure_state_box->currentIndex());
    const std::vector<QImage>* set = std::size_t(at) < figure_sets_.size() ? &figure_sets_[std::size_t(at)] : nullptr;
    for (std::size_t i = 0; i < figure_views.size(); ++i)
        figure_views[i]->set_image(set && i < set->size() ? (*set)[i] : QImage());
    highlight_selected();
}

void WorkbenchWindow::show_picture_choice()
{
    const int at = picture_box->currentIndex();
    pictures_view->set_image(at >= 0 && at < int(pictures_.size()) ? pictures_[std::size_t(at)] : QImage());
}

// Puts a ring on each figure where the selected datum was drawn, and removes the rings when
// nothing is selected or there is no result to point into. It runs on a change of selection, of
// tab and of figure set.
void WorkbenchWindow::highlight_selected()
{
    const QModelIndexList chosen = table->selectionModel()->selectedRows();
    const DatumRow* row = nullptr;
    if (!chosen.isEmpty() && result_)
        row = &model->rows()[std::size_t(model->datum_index(chosen.front().row()))];
    // A state's figures shown and a datum of another state chosen: its
    // own state's figures instead, where its ring is.
    const int shown = std::max(0, figure_state_box->currentIndex());
    // With state 2 shown and a datum of state 1 chosen, the box goes to index 1. The nested call
    // then finds both numbers equal and sets the rings, so the exchange ends there. The figures of
    // all the data, index 0, and data of no state cause no switch.
    if (row && shown > 0 && row->state && row->state->state > 0 && row->state->state != shown) {
        figure_state_box->setCurrentIndex(row->state->state); // shows that set, and comes back here
        return;
    }
    for (std::size_t i = 0; i < figure_views.size(); ++i) {
        std::optional<QPointF> at;
        if (row) {
            // A datum with no position on a figure gives no pixel, and that figure's ring is then
            // cleared.
            if (const auto p = datum_pixel(plots::all_figures[i], *row, shown))
                at = QPointF(p->first, p->second);
        }
        figure_views[i]->set_highlight(at);
    }
    // The states' net draws every datum at its lineation, as the net does.
    std::optional<QPointF> on_states;
    // The states' net exists only for separated data, so a row without a state gets no ring there.
    if (row && row->state)
        if (const auto p = datum_pixel(plots::Figure::net, *row))
            on_states = QPointF(p->first, p->second);
    states_view->set_highlight(on_states);
}

void WorkbenchWindow::save_results_dialog()
{
    if (running() || !result_)
        return;
    if (const std::optional<SavePlan> plan = choose_save_plan())
        save_results(*plan);
}

// Writes the shown result on the worker thread, after asking about files already there. False
// means that nothing was started, either because work is going on, there is no result, or the user
// declined; true means the save has begun.
bool WorkbenchWindow::save_results(const SavePlan& plan)
{
    if (running() || !result_)
        return false;
    QStringList existing;
    for (const std::string& f : existing_files(plan, *result_))
        existing.push_back(q(f));
    if (!existing.isEmpty() && !ask_replace(existing))
        return false;
    store_settings();
    // Only the files asked about may be replaced: one that comes to be in
    // the way while the save goes on is kept, and the save fails on it.
    std::vector<std::string> replace;
    for (const QString& f : existing)
        replace.push_back(core(f));
    // The result stays in place during the save, since opening and running are refused until it
    // ends, so the worker can read it without a copy.
    const WorkbenchResult* r = result_.get();
    const std::string folder = core(template_folder_);
    // The qualified name is needed: inside the class the plain one would find this method instead
    // of the function that writes the files.
    start([this, plan, r, folder, replace] { tarsel::ip::save_results(plan, *r, folder, replace, &stop_); },
          [this, plan](std::exception_ptr failure) {
              if (failure) {
                  show_error(failure_text(result_->data_file, failure));
                  status->setText("The results were not all saved.");
                  if (on_finished)
                      on_finished(false);
                  return;
              }
              status->setText("Saved the results as " + q(plan.stem) + " in " + q(plan.folder));
              if (on_finished)
                  on_finished(true);
          });
    return true;
}

} // namespace tarsel::ip
