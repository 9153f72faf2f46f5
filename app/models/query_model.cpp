#include "app/models/query_model.h"

#include <algorithm>
#include <numeric>

#include "app/widgets/column_widths.h"
#include "core/common/text.h"
#include "core/tables/holdings_codes.h"

namespace durafin::app {

void QueryModel::set_result(const tables::QueryResult& result, std::vector<std::string> titles) {
    beginResetModel();
    result_ = result;
    titles_ = std::move(titles);
    order_.resize(result_.rows.size());
    std::iota(order_.begin(), order_.end(), size_t{0});
    endResetModel();
}

int QueryModel::view_row(size_t source_row) const {
    auto it = std::find(order_.begin(), order_.end(), source_row);
    return static_cast<int>(it - order_.begin());
}

const tables::Cell& QueryModel::cell(int view_row, int column) const {
    return result_.rows[source_row(view_row)][static_cast<size_t>(column)];
}

void QueryModel::sort(int column, Qt::SortOrder order) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const std::vector<size_t> before = order_;
    std::iota(order_.begin(), order_.end(), size_t{0});
    if (column >= 0 && column < columnCount()) {
        const auto c = static_cast<size_t>(column);
        std::stable_sort(order_.begin(), order_.end(), [&](size_t a, size_t b) {
            const tables::Cell &x = result_.rows[a][c], &y = result_.rows[b][c];
            return order == Qt::AscendingOrder ? x < y : y < x;
        });
    }
    // The current and selected rows stay on the same result rows.
    std::vector<int> moved_to(order_.size());
    for (size_t r = 0; r < order_.size(); ++r) moved_to[order_[r]] = static_cast<int>(r);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    for (const QModelIndex& i : from) to << index(moved_to[before[static_cast<size_t>(i.row())]], i.column());
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void QueryModel::set_figure(const std::string& column, Figure kind) {
    figures_[column] = kind;
    if (!result_.rows.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void QueryModel::set_left_aligned(std::set<std::string> columns) { left_aligned_ = std::move(columns); }

int QueryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(result_.rows.size());
}

int QueryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(result_.columns.size());
}

Figure QueryModel::figure(int column) const {
    const std::string& name = result_.columns[static_cast<size_t>(column)];
    auto it = figures_.find(name);
    return it == figures_.end() ? figure_of(name) : it->second;
}

// A whole number of a quantity column (a count, a serial) shows as it is; every other
// number by its column's kind.
// The quantity column: on the cash row and the total rows it holds a sum of money.
bool QueryModel::amount_column(int column) const {
    const std::string name = to_lower_ascii(trim(result_.columns[static_cast<size_t>(column)]));
    return name == "数量" || name == "amt";
}

// The cash row and the total rows: "xj", "zzc" or "zzz" in the first column.
bool QueryModel::cash_or_total_row(int row) const {
    if (columnCount() == 0) return false;
    const auto* code = std::get_if<std::string>(&cell(row, 0));
    return code && (*code == tables::kCashCode || tables::is_total_code(*code));
}

QString QueryModel::display_text(int row, int column) const {
    const tables::Cell& c = cell(row, column);
    if (auto s = std::get_if<std::string>(&c)) return QString::fromStdString(*s);
    Figure kind = figure(column);
    if (kind == Figure::Quantity && amount_column(column) && cash_or_total_row(row)) kind = Figure::Money;
    if (auto n = std::get_if<std::int64_t>(&c); n && kind == Figure::Quantity) return QString::number(*n);
    const double x =
        std::holds_alternative<double>(c) ? std::get<double>(c) : static_cast<double>(std::get<std::int64_t>(c));
    return QString::fromStdString(show_figure(kind, x));
}

namespace {

// Rows whose number cells are written to find a column's widest text; beyond them only the
// column's smallest and largest values are written.
constexpr int kFittedRows = 50;

// A text's painted width in tenths of an em, near enough to pick the widest of a column: a
// digit or Latin letter about 0.6 em, a Chinese character 1 em (so "24国债09" is wider than
// "美的集团", though both take 8 bytes in GBK).
int painted_width(const QString& text) {
    int width = 0;
    for (const QChar c : text) width += c.unicode() < 0x80 ? 6 : 10;
    return width;
}

// The same width counted from UTF-8 bytes, without making the text: a character beyond the
// basic plane is two UTF-16 units, as QString holds it.
int painted_width(const std::string& text) {
    int width = 0;
    for (const char byte : text) {
        const auto b = static_cast<unsigned char>(byte);
        if (b < 0x80) width += 6;
        else if (b >= 0xF0) width += 20;
        else if (b >= 0xC0) width += 10;
    }
    return width;
}

}  // namespace

// A number column can hold any figure of its kind; every column holds the texts of the
// result, the widest of them standing for all. Text cells are all measured; numbers are
// written for the first rows and for the column's smallest and largest values, which give
// the longest figures (the widest figure of the kind stands for the rest), so that a result
// of 100,000 rows is not written whole for its widths.
QStringList QueryModel::widest_texts(int column) const {
    auto value = [&](int row) {
        const tables::Cell& c = cell(row, column);
        return std::holds_alternative<double>(c) ? std::get<double>(c) : static_cast<double>(std::get<std::int64_t>(c));
    };
    std::vector<int> rows;  // the rows whose texts are compared
    int text_row = -1, text_width = 0, smallest = -1, largest = -1;
    for (int row = 0; row < rowCount(); ++row) {
        if (const auto* s = std::get_if<std::string>(&cell(row, column))) {
            if (const int width = painted_width(*s); width > text_width) text_row = row, text_width = width;
            continue;
        }
        if (row < kFittedRows) rows.push_back(row);
        if (smallest < 0 || value(row) < value(smallest)) smallest = row;
        if (largest < 0 || value(row) > value(largest)) largest = row;
    }
    const bool numbers = smallest >= 0;
    for (int row : {text_row, smallest, largest})
        if (row >= 0) rows.push_back(row);
    std::sort(rows.begin(), rows.end());  // in row order, so that of two as wide the first wins
    QString longest;
    int longest_width = 0;
    for (int row : rows) {
        QString text = display_text(row, column);
        if (const int width = painted_width(text); width > longest_width)
            longest = std::move(text), longest_width = width;
    }
    QStringList texts{longest};
    if (numbers) texts << QString::fromStdString(widest_figure(figure(column)));
    return texts;
}

QVariant QueryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return display_text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole) {
        const tables::Cell& c = cell(index.row(), index.column());
        bool number = !std::holds_alternative<std::string>(c);
        bool left = left_aligned_.count(result_.columns[static_cast<size_t>(index.column())]) > 0;
        return QVariant::fromValue(Qt::AlignVCenter | (number && !left ? Qt::AlignRight : Qt::AlignLeft));
    }
    return {};
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole && role != kWidestTextRole) return {};
    if (orientation == Qt::Vertical) return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= columnCount()) return {};
    if (role == kWidestTextRole) return widest_texts(section);
    size_t i = static_cast<size_t>(section);
    return QString::fromStdString(i < titles_.size() ? titles_[i] : result_.columns[i]);
}

}  // namespace durafin::app
