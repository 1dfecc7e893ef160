#include "qt/file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QStringList>

namespace viewer_qt {

QString name_filter(const viewer::OpenRequest& request) {
    const QStringList patterns =
        QString::fromStdString(request.patterns).split(';', Qt::SkipEmptyParts);
    QStringList both = patterns;
    for (const QString& p : patterns) both.append(p.toUpper());
    return QString::fromStdString(request.filter_name) + " (" + both.join(' ') + ")";
}

std::optional<std::string> choose_file(QWidget* owner, const viewer::OpenRequest& request) {
    QFileDialog dialog(owner);
    dialog.setObjectName("openDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(name_filter(request));
    dialog.setDirectory(QString::fromStdString(request.folder));
    dialog.selectFile(QString::fromStdString(request.file_name));
    dialog.setDefaultSuffix(QString::fromStdString(request.default_suffix));
    dialog.move(owner->frameGeometry().topLeft() + QPoint(request.offset_x, request.offset_y));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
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
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first().toStdString();
}

} // namespace viewer_qt
