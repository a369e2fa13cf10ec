// Dialogs over dimmed back-screens and the wait window (offscreen).
#include "ui/UAguardeVista.h"
#include "ui/UFundo.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kimb;

namespace {
// A dialog that, once shown, records the busy levels, opens the next one
// (down to `profundidade`) and closes with `resultado`.
struct Aninhado : QDialog {
    // profundidade counts this dialog and the ones still to open below it; each child closes with
    // resultado + 1.
    int profundidade, resultado;
    std::vector<int>* resultados;
    std::vector<int>* niveisOcupados;
    Aninhado(int p, int r, std::vector<int>* res, std::vector<int>* niveis)
        : profundidade(p), resultado(r), resultados(res), niveisOcupados(niveis) {}
    void showEvent(QShowEvent* e) override {
        QDialog::showEvent(e);
        // Deferred to the event loop, so FormBackShowModal has already taken this dialog's level
        // when the count is made.
        QTimer::singleShot(0, this, [this]() {
            int ocupados = 0;
            // Counts how many of the five back-screen globals are taken at this moment.
            for (TFrmFundo* f : {FrmFundo, FrmFundo2, FrmFundo3, FrmFundo4, FrmFundo5}) ocupados += f != nullptr;
            niveisOcupados->push_back(ocupados);
            if (profundidade > 1) {
                Aninhado filho(profundidade - 1, resultado + 1, resultados, niveisOcupados);
                // The child's result is recorded only after its whole chain has closed, so the
                // list fills innermost first.
                resultados->push_back(FormBackShowModal(&filho));
            }
            // Ends this dialog's modal run with its own result, which FormBackShowModal returns to
            // the caller.
            done(resultado);
        });
    }
};
} // namespace

TEST(Fundo, CincoNiveisESextoRecusado) {
    std::vector<int> resultados, niveis;
    // Six nested dialogs: the sixth finds no free level and gets 0 at once.
    Aninhado primeiro(6, 10, &resultados, &niveis);
    // Traced: the dialogs close with 10 to 14 on levels 1 to 5. The sixth would close with 15, but
    // it is refused before it is shown, so it adds no level count.
    int r = FormBackShowModal(&primeiro);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(niveis, (std::vector<int>{1, 2, 3, 4, 5}));
    // Innermost first: the refused sixth (0), then levels 5..2 return their results.
    EXPECT_EQ(resultados, (std::vector<int>{0, 14, 13, 12, 11}));
    // Every level is released once its dialog returns.
    for (TFrmFundo* f : {FrmFundo, FrmFundo2, FrmFundo3, FrmFundo4, FrmFundo5}) EXPECT_EQ(f, nullptr);
}

TEST(Fundo, DialogoFechadoComZero) {
    std::vector<int> resultados, niveis;
    Aninhado d(1, 0, &resultados, &niveis);
    EXPECT_EQ(FormBackShowModal(&d), 0);
    EXPECT_EQ(FrmFundo, nullptr);
    // A null dialog returns 0 without showing anything.
    EXPECT_EQ(FormBackShowModal(nullptr), 0);
}

TEST(Aguarde, BarraSoComTag99EMaximoAcimaDeUm) {
    struct Caso { int tag, maximo; bool barra; } casos[] = {{0, 10, false}, {99, 1, false}, {99, 10, true}};
    for (auto c : casos) {
        // A new window for each case, because each is deleted at the end of its loop pass.
        auto* w = new TfrmAguardeVista;
        frmAguardeVista = w;
        // Default size and both labels are checked before the case changes anything.
        EXPECT_EQ(w->size(), QSize(400, 100));
        EXPECT_EQ(w->lblCaption->text(), "Aguarde...");
        EXPECT_EQ(w->Lmens1->text(), "...");
        w->tag = c.tag;
        w->PROGRESS->setMaximum(c.maximo);
        w->lblCaption->setText("outro");
        w->show();
        // The bar shows only when tag is 99 and the maximum is above 1.
        EXPECT_EQ(w->PROGRESS->isVisible(), c.barra) << c.tag << " " << c.maximo;
        if (c.tag == 99) {
            // With tag 99, showing puts the caption back to "Aguarde..." over the text set just
            // before.
            EXPECT_EQ(w->lblCaption->text(), "Aguarde...");
        }
        // Showing the window sets a busy override cursor, and hiding it clears that cursor again.
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
        w->hide();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        delete w;
        // Deleting the window clears the global pointer to it.
        EXPECT_EQ(frmAguardeVista, nullptr);
    }
}
