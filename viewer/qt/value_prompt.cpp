/*
 * Asks for one value in a small fixed-size dialog and returns the text as UTF-8, or an empty
 * string unless the box was accepted. ask_value builds the box, ties OK to the request's check,
 * places it and waits in a local event loop until the dialog finishes. Only then does it read the
 * result and the field, and delete the dialog.
 */
#include "qt/value_prompt.h"

#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace viewer_qt {
namespace {

constexpr int kBoxWidth = 200, kBoxHeight = 70;
// Counted in UTF-16 units before the conversion, so the UTF-8 answer can have more bytes than
// this.
constexpr int kAnswerLimit = 255;

// At most `limit` UTF-16 units, never half a surrogate pair.
QString cut(const QString& text, int limit) {
    if (text.size() <= limit) return text;
    int n = limit;
    // With a limit of 255 and a pair at indexes 254 and 255, only 254 units are kept.
    if (n > 0 && text[n - 1].isHighSurrogate()) --n;
    return text.left(n);
}

} // namespace

std::string ask_value(const viewer::PromptRequest& request) {
    // The box has no parent, so this function deletes it; the guarded pointer turns null if it is
    // destroyed while the loop runs.
    QPointer<QDialog> box =
        new QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                 Qt::WindowCloseButtonHint);
    box->setObjectName(kValuePromptName);
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->setWindowModality(Qt::NonModal);
    box->setWindowTitle(QString::fromStdString(request.title));
    box->setFixedSize(kBoxWidth, kBoxHeight);

    auto* edit = new QLineEdit(QString::fromStdString(request.default_text), box);
    edit->setObjectName("value");
    edit->setGeometry(8, 34, 100, 24);
    auto* ok = new QPushButton("OK", box);
    ok->setObjectName("ok");
    ok->setGeometry(120, 10, 60, 20);
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", box);
    cancel->setObjectName("cancel");
    cancel->setGeometry(120, 38, 60, 20);
    // Enter then still means OK when Cancel has the focus.
    cancel->setAutoDefault(false);
    // What the box takes, in the room above the field beside the buttons.
    auto* prompt = new QLabel(QString::fromStdString(request.prompt), box);
    prompt->setObjectName("prompt");
    prompt->setGeometry(8, 2, 106, 31);
    prompt->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    prompt->setWordWrap(true);
    if (request.accepts) {
        const auto accepts = request.accepts;
        auto follow = [ok, accepts](const QString& text) {
            ok->setEnabled(accepts(text.toStdString()));
        };
        QObject::connect(edit, &QLineEdit::textChanged, ok, follow);
        // The signal reports only later changes, so the default text is checked once here.
        follow(edit->text());
    }
    QObject::connect(ok, &QPushButton::clicked, box, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, box, &QDialog::reject);

    if (request.position) {
        box->move(request.position->x, request.position->y);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        box->move(area.center() - QPoint(kBoxWidth / 2, kBoxHeight / 2));
    }
    edit->selectAll();
    edit->setFocus(Qt::OtherFocusReason);

    QEventLoop loop;
    QObject::connect(box, &QDialog::finished, &loop, &QEventLoop::quit);
    box->show();
    box->raise();
    box->activateWindow();
    loop.exec();

    std::string answer;
    // The field belongs to the box: it is read only if the box still exists, and before the box is
    // deleted.
    if (box && box->result() == QDialog::Accepted)
        answer = cut(edit->text(), kAnswerLimit).toStdString();
    delete box.data();
    return answer;
}

} // namespace viewer_qt
