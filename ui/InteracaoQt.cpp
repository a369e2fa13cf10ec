/*
 * Answers the engine's person interface with Qt. Status and progress go out as signals for a
 * window to show. Questions and messages block in modal boxes parented to the owner widget. The
 * free functions handle pending events before opening a box and turn carriage returns into line
 * feeds.
 */
#include "InteracaoQt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace kimb {

namespace {
// The engine separates lines with carriage returns, as the suite's messages do.
QString linhas(const QString& t) {
    QString r = t;
    // Pairs are replaced first so that "\r\n" becomes one line break, not two.
    r.replace("\r\n", "\n");
    r.replace('\r', '\n');
    return r;
}
} // namespace

bool perguntaSimNao(QWidget* dono, const QString& titulo, const QString& texto) {
    QApplication::processEvents();
    QMessageBox box(QMessageBox::Question, titulo, linhas(texto), QMessageBox::NoButton, dono);
    QPushButton* sim = box.addButton("&Sim", QMessageBox::YesRole);
    QPushButton* nao = box.addButton("&Não", QMessageBox::NoRole);
    // No is both the default and the Escape button, so Enter, Escape or closing the box all answer
    // No.
    box.setDefaultButton(nao);
    box.setEscapeButton(nao);
    box.exec();
    return box.clickedButton() == sim;
}

void mostraMensagem(QWidget* dono, TipoMensagem tipo, const QString& titulo, const QString& texto) {
    QApplication::processEvents();
    // Erro and Aviso get the critical and warning icons; any other kind shows as information.
    QMessageBox::Icon icone = tipo == TipoMensagem::Erro    ? QMessageBox::Critical
                            : tipo == TipoMensagem::Aviso   ? QMessageBox::Warning
                                                            : QMessageBox::Information;
    QMessageBox box(icone, titulo, linhas(texto), QMessageBox::Ok, dono);
    box.exec();
}

void InteracaoQt::pedeEncerramento() {
    // The program ends as soon as control returns to the event loop.
    QCoreApplication::exit(1);
}

void InteracaoQt::status(const std::string& texto) {
    emit statusMudou(qs(texto));
}

void InteracaoQt::progresso(long atual, long total, int barra) {
    emit progressoMudou(atual, total, barra);
}

bool InteracaoQt::pergunta(const std::string& titulo, const std::string& texto) {
    return perguntaSimNao(dono_, qs(titulo), qs(texto));
}

void InteracaoQt::mensagem(TipoMensagem tipo, const std::string& titulo, const std::string& texto) {
    mostraMensagem(dono_, tipo, qs(titulo), qs(texto));
}

} // namespace kimb
