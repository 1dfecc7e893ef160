#include "qt/file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

namespace viewer_qt {
namespace {

// Wide enough that the size, type and date columns read whole beside a long
// name.
const QSize kDefaultSize(860, 520);
constexpr int kColumnRoom = 12;

// The size, type and date columns as wide as what they show; the name takes
// the rest of the view, or its own width when that is more.
void fit_columns(QTreeView* tree) {
    QHeaderView* header = tree->header();
    const QAbstractItemView* view = tree; // where the size hints are public
    int others = 0;
    for (int column = 1; column < header->count(); ++column) {
        if (header->isSectionHidden(column)) continue;
        const int width =
            std::max(view->sizeHintForColumn(column), header->sectionSizeHint(column));
        header->resizeSection(column, width + kColumnRoom);
        others += header->sectionSize(column);
    }
    const int rest = tree->viewport()->width() - others;
    header->resizeSection(0, std::max({rest, header->sectionSize(0), view->sizeHintForColumn(0)}));
}

// Opens `dialog` at the size remembered in `size` (or a readable one) with
// columns that fit what they show; runs it and remembers the size it is left at.
bool run_sized(QFileDialog& dialog, viewer::Size* size) {
    // The listing is read in the background: the columns fit once it is.
    auto* view = dialog.findChild<QTreeView*>("treeView");
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (view && model)
        QObject::connect(model, &QFileSystemModel::directoryLoaded, view,
                         [view] { QTimer::singleShot(0, view, [view] { fit_columns(view); }); });
    const viewer::Size remembered = size ? *size : viewer::Size{};
    dialog.resize(remembered.width > 0 && remembered.height > 0
                      ? QSize(remembered.width, remembered.height)
                      : kDefaultSize);
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    if (size) *size = {dialog.width(), dialog.height()};
    return chosen;
}

} // namespace

QString name_filter(const std::string& name, const std::string& patterns) {
    const QStringList each = QString::fromStdString(patterns).split(';', Qt::SkipEmptyParts);
    QStringList both = each;
    for (const QString& p : each) both.append(p.toUpper());
    return QString::fromStdString(name) + " (" + both.join(' ') + ")";
}

QStringList name_filters(const viewer::OpenRequest& request) {
    QStringList filters{name_filter(request.filter_name, request.patterns)};
    for (const auto& [name, patterns] : request.more_filters)
        filters.append(name_filter(name, patterns));
    return filters;
}

std::optional<std::string> choose_file(QWidget* owner, const viewer::OpenRequest& request) {
    QFileDialog dialog(owner);
    dialog.setObjectName("openDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(name_filters(request));
    dialog.setDirectory(QString::fromStdString(request.folder));
    dialog.selectFile(QString::fromStdString(request.file_name));
    dialog.setDefaultSuffix(QString::fromStdString(request.default_suffix));
    dialog.move(owner->frameGeometry().topLeft() + QPoint(request.offset_x, request.offset_y));
    if (!run_sized(dialog, request.size)) return {};
    return dialog.selectedFiles().first().toStdString();
}

std::optional<std::string> choose_save_file(QWidget* owner, const viewer::SaveRequest& request) {
    QFileDialog dialog(owner, "Save Picture");
    dialog.setObjectName("saveDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QString::fromStdString(request.filter_name) + " (" +
                         QString::fromStdString(request.patterns).replace(';', ' ') + ")");
    QString folder = QString::fromStdString(request.folder);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!QDir(folder).exists()) folder = QDir::homePath();
    dialog.setDirectory(folder);
    dialog.selectFile(QString::fromStdString(request.file_name));
    dialog.setDefaultSuffix(QString::fromStdString(request.default_suffix));
    if (!run_sized(dialog, request.size)) return {};
    return dialog.selectedFiles().first().toStdString();
}

} // namespace viewer_qt
