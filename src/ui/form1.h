#pragma once

#include <QMainWindow>

namespace vellicor {
class Program;
}

namespace vellicor::ui {

class Form1 : public QMainWindow {
    Q_OBJECT
public:
    explicit Form1(Program &program, QWidget *parent = nullptr);
    void Form_Load();

private:
    Program &m_program;
};

} // namespace vellicor::ui
