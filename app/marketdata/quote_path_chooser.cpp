#include "app/marketdata/quote_path_chooser.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/gui_prompter.h"
#include "app/widgets/controls.h"
#include "app/widgets/window_habits.h"

namespace durafin::app {

namespace {

constexpr const char* kHelp = "先通过小方框选文件夹，再双击大方框中文件夹图标选自文件夹或目录。";

// The "drives" of this machine: the file system root, the home folder and the other mounted
// volumes that are folders (a container also mounts single files, such as /etc/hosts).
QStringList drives() {
    QStringList out{QDir::rootPath(), QDir::homePath()};
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        const QString root = v.rootPath();
        if (v.isValid() && v.isReady() && QFileInfo(root).isDir() && !out.contains(root)) out << root;
    }
    return out;
}

// Whether `dir` is `root` or lies under it.
bool under(const QString& dir, const QString& root) {
    if (dir == root) return true;
    const QString prefix = root.endsWith('/') ? root : root + '/';
    return dir.startsWith(prefix);
}

}  // namespace

QuotePathChooser::QuotePathChooser(shell::Session& session, QWidget* parent) : QDialog(parent), session_(session) {
    setObjectName("QuotePathChooser");
    setWindowTitle("找行情文件路径");

    drives_ = new QComboBox;
    drives_->setObjectName("drives");
    drives_->addItems(drives());
    folders_ = new QFileSystemModel(this);
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folders_->setReadOnly(true);
    tree_ = new QTreeView;
    tree_->setObjectName("folders");
    tree_->setModel(folders_);
    tree_->setHeaderHidden(true);
    for (int column = 1; column < folders_->columnCount(); ++column) tree_->hideColumn(column);
    chosen_ = new QLabel;
    chosen_->setObjectName("chosen");
    chosen_->setWordWrap(true);
    connect(drives_, &QComboBox::currentIndexChanged, this, &QuotePathChooser::show_drive);
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, &QuotePathChooser::show_chosen);
    // The tree fills and sorts in the background, folders above the chosen one pushing it
    // down: it is brought back into view until the user takes the tree in hand.
    auto follow = [this] {
        if (following_ && tree_->currentIndex().isValid()) tree_->scrollTo(tree_->currentIndex());
    };
    connect(folders_, &QFileSystemModel::directoryLoaded, this, follow);
    connect(folders_, &QAbstractItemModel::layoutChanged, this, follow);
    connect(folders_, &QAbstractItemModel::rowsInserted, this, follow);
    connect(tree_, &QAbstractItemView::pressed, this, [this] { following_ = false; });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    add_command(buttons, "确定退出", "store", this, &QuotePathChooser::store_and_close);
    add_command(buttons, "放弃退出", "cancel", this, &QDialog::reject);
    add_command(buttons, "帮助", "help", this, &QuotePathChooser::show_help);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(drives_);
    layout->addWidget(tree_, 1);
    layout->addWidget(chosen_);
    layout->addLayout(buttons);
    resize(420, 440);
    close_on_escape(this);

    // The source's directory when it still exists, else the installation's.
    QString start = QString::fromStdString(session_.installation_dir().string());
    run_command(session_.prompter(), [&] {
        if (auto s = session_.quote_sources().current(); s && QFileInfo(QString::fromStdString(s->path)).isDir())
            start = QString::fromStdString(s->path);
    });
    select(start);
}

QString QuotePathChooser::directory() const {
    const QModelIndex at = tree_->currentIndex();
    return at.isValid() ? folders_->filePath(at) : drives_->currentText();
}

void QuotePathChooser::select(const QString& dir) {
    const QString path = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    int drive = 0;  // the drive of the longest root holding the folder
    for (int i = 0; i < drives_->count(); ++i)
        if (under(path, drives_->itemText(i)) && drives_->itemText(i).size() >= drives_->itemText(drive).size())
            drive = i;
    drives_->setCurrentIndex(drive);
    show_drive(drive);
    const QModelIndex at = folders_->index(path);
    if (!at.isValid()) return;
    tree_->setCurrentIndex(at);
    tree_->scrollTo(at);
    tree_->expand(at);
}

void QuotePathChooser::show_drive(int index) {
    if (index < 0) return;
    const QString root = drives_->itemText(index);
    tree_->setRootIndex(folders_->setRootPath(root));
    tree_->setCurrentIndex({});
    show_chosen();
}

void QuotePathChooser::show_chosen() { chosen_->setText(QDir::toNativeSeparators(directory())); }

// The folder becomes the source's directory; one that does not fit the definitions is refused
// with its message, and the chooser stays open for another choice.
void QuotePathChooser::store_and_close() {
    const std::string dir = directory().toStdString();
    if (run_command(session_.prompter(), [&] { session_.quote_sources().set_path(dir); })) accept();
}

void QuotePathChooser::show_help() { session_.prompter().inform(kHelp); }

}  // namespace durafin::app
