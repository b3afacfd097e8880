#include "forms.h"

#include "accessibility.h"

#include "form1.h"
#include "form2.h"
#include "form3.h"
#include "form4.h"
#include "form5.h"

namespace vellicor::ui {

Forms::Forms(Program &program) : m_program(program) { installAccessibility(); }

Forms::~Forms()
{
    delete m_form5.data();
    delete m_form4.data();
    delete m_form3.data();
    delete m_form2.data();
    delete m_form1.data();
}

// A window unloads itself by closing with Qt::WA_DeleteOnClose; the QPointer
// then reads null and the next use builds the window again.
template <class F> F &Forms::get(QPointer<F> &slot)
{
    if (!slot) {
        slot = new F(m_program);
        slot->Form_Load();
    }
    return *slot;
}

Form1 &Forms::form1() { return get(m_form1); }
Form2 &Forms::form2() { return get(m_form2); }
Form3 &Forms::form3() { return get(m_form3); }
Form4 &Forms::form4() { return get(m_form4); }
Form5 &Forms::form5() { return get(m_form5); }

bool Forms::isLoaded(int number) const
{
    switch (number) {
    case 1:
        return !m_form1.isNull();
    case 2:
        return !m_form2.isNull();
    case 3:
        return !m_form3.isNull();
    case 4:
        return !m_form4.isNull();
    case 5:
        return !m_form5.isNull();
    default:
        return false;
    }
}

} // namespace vellicor::ui
