#include "form4.h"

namespace vellicor::ui {

Form4::Form4(Program &program, QWidget *parent) : QMainWindow(parent), m_program(program)
{
    setObjectName(QStringLiteral("Form4"));
}

void Form4::Form_Load() {}

} // namespace vellicor::ui
