#include "form3.h"

namespace vellicor::ui {

Form3::Form3(Program &program, QWidget *parent) : QMainWindow(parent), m_program(program)
{
    setObjectName(QStringLiteral("Form3"));
}

void Form3::Form_Load() {}

} // namespace vellicor::ui
