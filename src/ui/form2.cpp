#include "form2.h"

namespace vellicor::ui {

Form2::Form2(Program &program, QWidget *parent) : QMainWindow(parent), m_program(program)
{
    setObjectName(QStringLiteral("Form2"));
}

void Form2::Form_Load() {}

} // namespace vellicor::ui
