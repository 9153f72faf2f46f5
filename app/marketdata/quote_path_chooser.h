// The directory chooser of the quote update window ("找行情文件路径"): a small drive list
// (the file system roots and mount points, and the home folder) over a large folder tree.
// "确定退出" stores the chosen folder as the chosen quote source's directory and closes;
// "放弃退出" closes without a change.
#pragma once

#include <QDialog>

#include "core/shell/session.h"

class QComboBox;
class QFileSystemModel;
class QLabel;
class QTreeView;

namespace durafin::app {

class QuotePathChooser : public QDialog {
    Q_OBJECT
public:
    explicit QuotePathChooser(shell::Session& session, QWidget* parent = nullptr);

    // The folder chosen in the tree; the drive itself when none is.
    QString directory() const;
    // Shows a folder in the tree as the chosen one, its drive in the drive list.
    void select(const QString& dir);

public slots:
    void store_and_close();  // "确定退出"
    void show_help();        // "帮助"

private:
    void show_drive(int index);
    void show_chosen();

    shell::Session& session_;
    QComboBox* drives_ = nullptr;
    QFileSystemModel* folders_ = nullptr;
    QTreeView* tree_ = nullptr;
    QLabel* chosen_ = nullptr;
    bool following_ = true;  // the chosen folder is kept in view while the tree fills
};

}  // namespace durafin::app
