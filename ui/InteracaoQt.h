#pragma once
// The person interface of the engine, answered with Qt message boxes.
#include "common/Interacao.h"

#include <QObject>
#include <QString>

class QWidget;

namespace kimb {

class InteracaoQt : public QObject, public Interacao {
    Q_OBJECT
public:
    explicit InteracaoQt(QWidget* dono = nullptr) : dono_(dono) {}

    void status(const std::string& texto) override;
    void progresso(long atual, long total, int barra = 0) override;
    bool pergunta(const std::string& titulo, const std::string& texto) override;
    void mensagem(TipoMensagem tipo, const std::string& titulo, const std::string& texto) override;
    bool cancelado() override { return cancelado_; }
    void pedeEncerramento() override;

    void setDono(QWidget* dono) { dono_ = dono; }
    void setCancelado(bool c) { cancelado_ = c; }

signals:
    void statusMudou(const QString& texto);
    void progressoMudou(long atual, long total, int barra);

private:
    QWidget* dono_;
    bool cancelado_ = false;
};

// Yes/No question box with "Sim"/"Não", No as the default button.
bool perguntaSimNao(QWidget* dono, const QString& titulo, const QString& texto);
// Message box of the given kind with an "OK" button.
void mostraMensagem(QWidget* dono, TipoMensagem tipo, const QString& titulo, const QString& texto);

inline QString qs(const std::string& utf8) { return QString::fromStdString(utf8); }

} // namespace kimb
