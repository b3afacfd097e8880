#include "form5.h"

namespace vellicor::ui {

Form5::Form5(Program &program, QWidget *parent) : QDialog(parent), m_program(program)
{
    setObjectName(QStringLiteral("Form5"));
}

void Form5::Form_Load() {}

} // namespace vellicor::ui
