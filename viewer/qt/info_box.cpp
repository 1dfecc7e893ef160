/*
 * Turns tab-separated text into an HTML table and shows it in a message box that does not block.
 * The box is opened with show(), so the caller gets the pointer while the box is still on screen;
 * closing the box deletes it, after which that pointer is dangling.
 */
#include "qt/info_box.h"

#include <QMessageBox>
#include <QStringList>

namespace viewer_qt {

QString two_columns(const std::string& text) {
    QString html = "<table cellspacing=\"0\" cellpadding=\"0\">";
    QStringList lines = QString::fromStdString(text).split("\r\n");
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast(); // after the last CR LF
    for (const QString& line : lines) {
        const qsizetype tab = line.indexOf('\t');
        QString label = tab < 0 ? line : line.left(tab);
        // Starts at the tab itself; the loop below strips the whole run, so "A\t\tB" gives "A" and
        // "B".
        QString value = tab < 0 ? QString() : line.mid(tab);
        while (value.startsWith('\t')) value.remove(0, 1);
        // The non-breaking space gives an empty line's row its height, and must not be escaped
        // like real labels.
        if (label.isEmpty() && value.isEmpty())
            label = "&nbsp;";
        else
            label = label.toHtmlEscaped();
        html += "<tr><td>" + label + "</td><td width=\"24\"></td><td>" + value.toHtmlEscaped() +
                "</td></tr>";
    }
    return html + "</table>";
}

QMessageBox* show_info_box(const std::string& title, const std::string& text) {
    auto* box = new QMessageBox(QMessageBox::Information, QString::fromStdString(title),
                                two_columns(text), QMessageBox::Ok);
    box->setObjectName(kInfoBoxName);
    box->setTextFormat(Qt::RichText);
    box->setProperty("plainText", QString::fromStdString(text));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->setWindowModality(Qt::NonModal);
    box->show();
    return box;
}

} // namespace viewer_qt
