#include "dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace vellicor::platform {

QString boxTitle(const QString &title)
{
    return title.isEmpty() ? QStringLiteral("Vellicor") : title;
}

QString boxText(const QString &text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\r', u'\n');
    return shown;
}

static QMessageBox::Icon qtIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Exclamation:
        return QMessageBox::Warning;
    case Icon::Critical:
        return QMessageBox::Critical;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

void QtDialogs::notice(const QString &text, const QString &title)
{
    auto *box = new QMessageBox(QMessageBox::Warning, boxTitle(title), boxText(text),
                                QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

static QMessageBox::StandardButton qtButton(Answer answer)
{
    switch (answer) {
    case Answer::Ok:
        return QMessageBox::Ok;
    case Answer::Cancel:
        return QMessageBox::Cancel;
    case Answer::Yes:
        return QMessageBox::Yes;
    case Answer::No:
        break;
    }
    return QMessageBox::No;
}

Answer QtDialogs::message(const QString &text, Icon icon, Buttons buttons, const QString &title,
                          std::optional<Answer> defaultButton)
{
    QMessageBox box(qtIcon(icon), boxTitle(title), boxText(text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    }
    if (defaultButton)
        box.setDefaultButton(qtButton(*defaultButton));
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default:
        // Closing a Yes/No box by its title bar counts as No, an OK/Cancel box as Cancel.
        if (buttons == Buttons::YesNo && box.clickedButton() == nullptr)
            return Answer::No;
        if (buttons == Buttons::OkCancel && box.clickedButton() == nullptr)
            return Answer::Cancel;
        return Answer::Ok;
    }
}

QString QtDialogs::input(const QString &prompt, const QString &title, const QString &defaultAnswer)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(boxTitle(title));
    dialog.setLabelText(boxText(prompt));
    dialog.setTextValue(defaultAnswer);
    dialog.setInputMode(QInputDialog::TextInput);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.textValue();
}

std::optional<QColor> QtDialogs::colour(const QColor &initial, const QString &title)
{
    QColorDialog dialog(initial, QApplication::activeWindow());
    dialog.setWindowTitle(boxTitle(title));
    if (dialog.exec() != QDialog::Accepted || !dialog.selectedColor().isValid())
        return std::nullopt;
    return dialog.selectedColor();
}

} // namespace vellicor::platform
