#include "app/program.h"
#include "app/realservices.h"
#include "ui/form1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellicor"));
    QApplication::setOrganizationName(QStringLiteral("Vellicor"));
    QApplication::setDesktopFileName(QStringLiteral("vellicor"));

    vellicor::RealServices services;
    vellicor::Program program(services.services());
    program.forms.form1(); // its load handler runs the start-up sequence
    return QApplication::exec();
}
