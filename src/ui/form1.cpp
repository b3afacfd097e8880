#include "form1.h"

namespace vellicor::ui {

Form1::Form1(Program &program, QWidget *parent) : QMainWindow(parent), m_program(program)
{
    setObjectName(QStringLiteral("Form1"));
}

void Form1::Form_Load() {}

} // namespace vellicor::ui
