// Program entry: the data module connects to the year's database, the
// version gate checks its schema script, then the main window runs.
#include "app/janelas/UPrincipal.h"
#include "dm/BaseDados.h"
#include "ui/InteracaoQt.h"
#include "ui/UAguardeVista.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <cstdio>

using namespace kimb;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName("Quorvel");
    InteracaoQt ui;
    int r = 1;
    try {
        TDM dm(ui, false);
        if (!dm.ConexaoBeforeConnect() || !dm.conectado()) return 1;
        if (!KORVEN_OK(dm, true)) {
            dm.Conexao.fecha();
            return 1;
        }
        TFrmPrincipal principal(dm);
        FrmPrincipal = &principal;
        ui.setDono(&principal);
        TfrmAguardeVista aguarde;
        frmAguardeVista = &aguarde;
        // Maximised and centred; without a window manager (a bare X server)
        // maximising does nothing, so the frame takes the screen itself.
        if (QScreen* tela = QGuiApplication::primaryScreen()) principal.setGeometry(tela->availableGeometry());
        principal.showMaximized();
        // The demo opens the function window at once.
        const QString abrir = qEnvironmentVariable("QUORVEL_ABRIR");
        if (abrir == "gerar-xml" && !principal.GrGerar->isHidden()) principal.SbGerarClick();
        if (abrir == "incorporar" && !principal.GrLic->isHidden()) principal.SbIncorporaClick();
        r = app.exec();
        FrmPrincipal = nullptr;
    } catch (const std::exception& e) {
        mostraMensagem(nullptr, TipoMensagem::Erro, "Erro", QString::fromStdString(e.what()));
        r = 1;
    }
    return r;
}
