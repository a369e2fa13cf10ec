/*
 * Runs the incorporation window around an incorp::Incorporacao engine, which gets the window
 * itself as its channel for status, progress, questions, messages and the wait window. First show
 * calls the engine's preparaJanela and lists the remembered path. Changing or leaving the path
 * list loads the file's entities into CbEntidade. "Carregar Arquivo" builds the matching sets
 * shown in four tabbed grids. Clicking a row opens a lookup panel whose buttons confirm or cancel
 * a relation, and Delete removes a relation. Incorporar, Simular and Desincorporar run the engine
 * with the inputs disabled. The grid models read record sets the engine returns by reference, so
 * every rebuild of those sets sits between suspende and recarrega on the models.
 */
#include "UIncorpora.h"

#include "common/Texto.h"
#include "config/Caminhos.h"
#include "dm/BaseDados.h"
#include "incorporation/carga/Carga.h"
#include "incorporation/desincorporacao/Desincorpora.h"
#include "incorporation/Incorpora.h"
#include "incorporation/janelas/GradeConjunto.h"
#include "report/janelas/URelAnalise.h"
#include "incorporation/execucao/Simulacao.h"
#include "ui/InteracaoQt.h"
#include "ui/UAguardeVista.h"

#include <QApplication>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace kimb {

using incorp::ClasseFicha;

namespace {

// Caption of the lookup panels; FormShow appends the client name to the expense panel's caption
// only.
const char* const kTituloLocaliza = "  Fichas da Entidade: ";

QDate paraQDate(const Data& d) {
    int a, m, dia;
    // Split into year, month and day with no validity check; an invalid Data gives an invalid
    // QDate.
    d.paraAMD(a, m, dia);
    return QDate(a, m, dia);
}

// A panel with a caption bar, as the suite's styled panels.
QWidget* painel(QWidget* pai, const QString& titulo, const QString& nome, QLayout* conteudo) {
    auto* p = new QWidget(pai);
    p->setObjectName(nome);
    auto* l = new QVBoxLayout(p);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    auto* t = new QLabel(titulo, p);
    // montaGrades finds this label through the name "tit" + nome, so the prefix must stay.
    t->setObjectName("tit" + nome);
    t->setStyleSheet("background: #d6dfea; color: #1f3f66; font-weight: bold; padding: 3px;");
    l->addWidget(t);
    l->addLayout(conteudo);
    return p;
}

QTableView* novaGrade(QWidget* pai, const QString& nome, bool titulos) {
    auto* g = new QTableView(pai);
    g->setObjectName(nome);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setVisible(false);
    g->verticalHeader()->setDefaultSectionSize(20);
    g->horizontalHeader()->setVisible(titulos);
    g->horizontalHeader()->setHighlightSections(false);
    g->setShowGrid(true);
    return g;
}

// Columns as wide as their contents, with room for the painter's margins.
void ajustaColunas(QTableView* g) {
    g->resizeColumnsToContents();
    // Each column gets 14 px more than its measured content, which covers the 8 px that
    // PintorFichas takes off as margins.
    for (int c = 0; c < g->model()->columnCount(); ++c) g->setColumnWidth(c, g->columnWidth(c) + 14);
}

std::vector<ColunaGrade> colunasDe(std::initializer_list<const char*> campos) {
    std::vector<ColunaGrade> r;
    // The caption is the field name itself.
    for (const char* c : campos) r.push_back({QString(c), c, false});
    return r;
}

// Captions and fields of the matching grids for each class; the third member of an entry, when
// true, hides that column in the view.
std::vector<ColunaGrade> colunasMatching(ClasseFicha c) {
    switch (c) {
    case ClasseFicha::DespesaOR:
        return {{"Pref.", "FICHA"},          {"Inc.", "FICHA_UG"},       {"Poder", "PODER"},       {"Orgão", "ORGAO"},
                {"Unid.", "UNIDADE"},        {"Categ.", "CATEGORIA"},    {"Grupo", "GRUPO"},       {"Modal.", "MODALIDADE"},
                {"Elem.", "ELEMENTO"},       {"Func.", "FUNCAO"},        {"Sub.", "SUBFUNCAO"},    {"Prog.", "PROGRAMA"},
                {"Proj/Atv", "PROJATIV"},    {"Ação", "ACAO"},           {"FG.", "FONGRUPO"},      {"FC.", "FONCODIGO"},
                {"Vin. Grupo", "VINGRUPO"},  {"Vinc. Codig.", "VINCODIGO"}, {"Dotação", "DOTAC"}};
    case ClasseFicha::ReceitaOR:
        return {{"Pref.", "FICHA"},         {"Incorp.", "FICHA_UG"},     {"Código Receita", "CODRE"},
                {"FG.", "FONGRUPO"},        {"FC.", "FONCODIGO"},        {"Vín. Grupo", "VINGRUPO"},
                {"Vín. Código", "VINCODIGO"}, {"Receita Orçada", "TOTOR"}};
    case ClasseFicha::DespesaEX:
        return {{"Pref.", "FICHA"},        {"Inc.", "FICHA_UG", true},  {"Poder", "PODER"},
                {"Orgão", "ORGAO"},        {"Unid.", "UNIDADE"},        {"FG.", "FONGRUPO"},
                {"FC.", "FONCODIGO"},      {"Vín. Grupo", "VINGRUPO"},  {"Vín. Código", "VINCODIGO"},
                {"Conta Kimb", "BALCO"},   {"Conta TCE", "BALCO_TCE"},  {"Descrição", "NOME"},
                {"Saldo Atualizado", "SATUA"}};
    case ClasseFicha::ReceitaEX:
        return {{"Pref.", "FICHA"},          {"Incorp.", "FICHA_UG"},      {"Código Receita", "CODRE"},
                {"FG.", "FONGRUPO"},         {"FC.", "FONCODIGO"},         {"Vín. Grupo", "VINGRUPO"},
                {"Vín. Código", "VINCODIGO"}, {"Conta Kimb", "BALCO"},     {"Conta TCE", "BALCO_TCE"},
                {"Descrição", "NOMRE"},      {"Receita Atualizada", "TOTLA"}};
    }
    // Only reached for a value outside the four cases; an empty list gives a model with no
    // columns.
    return {};
}

// The lookup grids hide their headers (novaGrade with false), so field names are enough as
// captions.
std::vector<ColunaGrade> colunasLocaliza(ClasseFicha c) {
    switch (c) {
    case ClasseFicha::DespesaOR:
        return colunasDe({"FICHA", "FICHA_UG", "PODER", "ORGAO", "UNIDADE", "CATEGORIA", "GRUPO", "MODALIDADE", "ELEMENTO",
                          "FUNCAO", "SUBFUNCAO", "PROGRAMA", "PROJATIV", "ACAO", "FONGRUPO", "FONCODIGO", "VINGRUPO",
                          "VINCODIGO", "SATUA"});
    case ClasseFicha::ReceitaOR:
        return colunasDe({"FICHA", "FICHA_UG", "CODRE", "FONGRUPO", "FONCODIGO", "VINGRUPO", "VINCODIGO", "TOTOR"});
    case ClasseFicha::ReceitaEX:
        return colunasDe({"FICHA", "FICHA_UG", "CODRE", "FONGRUPO", "FONCODIGO", "VINGRUPO", "VINCODIGO", "BALCO",
                          "BALCO_TCE", "NOMRE", "TOTLA"});
    // DespesaEX has no lookup panel, so it gets no lookup columns.
    case ClasseFicha::DespesaEX: break;
    }
    return {};
}

} // namespace

TFrmIncorpora::TFrmIncorpora(TDM& dm, QWidget* pai)
    : QWidget(pai), dm_(dm), inc_(std::make_unique<incorp::Incorporacao>(dm, *this)) {
    setObjectName("FrmIncorpora");
    PnTitulo = new QLabel("  INCORPORA/DESINCORPORA ENTIDADE", this);
    PnTitulo->setObjectName("PnTitulo");
    PnTitulo->setStyleSheet("#PnTitulo { background: #1f3f66; color: white; font-weight: bold; padding: 8px; }");

    // Path of the file.
    ComboCaminho = new ListaComSaida(this);
    ComboCaminho->setObjectName("ComboCaminho");
    ComboCaminho->setEditable(false);
    ComboCaminho->setMinimumWidth(360);
    ComboCaminho->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto* lCaminho = new QVBoxLayout;
    lCaminho->addWidget(ComboCaminho);
    lCaminho->addStretch(1);
    pnlCaminho = painel(this, "  Caminho do Arquivo", "pnlCaminho", lCaminho);

    // Period.
    cbMesDe = new QComboBox(this);
    cbMesDe->setObjectName("cbMesDe");
    cbMesAte = new QComboBox(this);
    cbMesAte->setObjectName("cbMesAte");
    // The two lists match item for item: index i stands for month i + 1 in cbMesDeChange and
    // cbMesAteChange.
    for (const auto& m : incorp::mesesDoPeriodo()) {
        cbMesDe->addItem(qs(m));
        cbMesAte->addItem(qs(m));
    }
    cbMesDe->setCurrentIndex(0);
    cbMesAte->setCurrentIndex(0);
    auto novaData = [this](const QString& nome, const QDate& d) {
        auto* e = new QDateEdit(d, this);
        e->setObjectName(nome);
        e->setDisplayFormat("dd/MM/yyyy");
        e->setCalendarPopup(true);
        return e;
    };
    // These are starting dates only; FormShow replaces them from the selected months when
    // inc_->ctx.MEXER is positive.
    DATAINICIAL = novaData("DATAINICIAL", QDate(2015, 1, 1));
    DATAFINAL = novaData("DATAFINAL", QDate(2015, 1, 31));
    auto* lPeriodo = new QGridLayout;
    lPeriodo->addWidget(new QLabel("De", this), 0, 0);
    lPeriodo->addWidget(cbMesDe, 0, 1);
    lPeriodo->addWidget(DATAINICIAL, 0, 2);
    lPeriodo->addWidget(new QLabel("Até", this), 1, 0);
    lPeriodo->addWidget(cbMesAte, 1, 1);
    lPeriodo->addWidget(DATAFINAL, 1, 2);
    pnlPeriodo = painel(this, "  Período", "pnlPeriodo", lPeriodo);

    // Source entity.
    CbEntidade = new QComboBox(this);
    CbEntidade->setObjectName("CbEntidade");
    CbEntidade->setMinimumWidth(300);
    CbEntidade->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    BtnCarregarArquivos = new QPushButton("Carregar &Arquivo", this);
    BtnCarregarArquivos->setObjectName("BtnCarregarArquivos");
    auto* lEntidade = new QVBoxLayout;
    lEntidade->addWidget(CbEntidade);
    lEntidade->addWidget(BtnCarregarArquivos, 0, Qt::AlignRight);
    pnlEntidade = painel(this, "  Entidade", "pnlEntidade", lEntidade);

    auto* topo = new QHBoxLayout;
    topo->addWidget(pnlCaminho, 3);
    topo->addWidget(pnlPeriodo, 2);
    topo->addWidget(pnlEntidade, 3);

    // Creates RzPageControl1, which the body layout below needs, so this must run before that
    // layout is built.
    montaGrades();

    lblInformativoFicha =
        new QLabel("Correlacione as fichas da Entidade Prefeitura com  a Entidade Incorporada Antes(CLIQUE NA LINHA EM "
                   "VERMELHO PARA HABILITAR RELACIONAMENTO).",
                   this);
    lblInformativoFicha->setObjectName("lblInformativoFicha");
    lblInformativoFicha->setStyleSheet("color: #c00000; font-weight: bold;");
    lblInformativoFicha->setWordWrap(true);
    // Hidden until mostraAviso finds inc_->avisoFicha set.
    lblInformativoFicha->setVisible(false);

    LblStatus = new QLabel("Progresso Parcial", this);
    LblStatus->setObjectName("LblStatus");
    Progresso = new QProgressBar(this);
    Progresso->setObjectName("Progresso");
    Progresso->setValue(0);
    RzLabel1 = new QLabel("Progresso Geral", this);
    RzLabel1->setObjectName("RzLabel1");
    ProgressoGeral = new QProgressBar(this);
    ProgressoGeral->setObjectName("ProgressoGeral");
    ProgressoGeral->setValue(0);
    lblAndamento = new QLabel(this);
    lblAndamento->setObjectName("lblAndamento");
    lblEtapas = new QLabel(this);
    lblEtapas->setObjectName("lblEtapas");

    BtnDesincorp = new QPushButton("Desincorporar", this);
    BtnDesincorp->setObjectName("BtnDesincorp");
    BtnGravar = new QPushButton("Gravar", this);
    BtnGravar->setObjectName("BtnGravar");
    BtnIncorp = new QPushButton("&Incorporar", this);
    BtnIncorp->setObjectName("BtnIncorp");
    BtnSimular = new QPushButton("&Simular", this);
    BtnSimular->setObjectName("BtnSimular");
    BtnSimular->setToolTip("Faz a incorporação inteira e a desfaz no fim: mostra o que ela faria, sem gravar nada");
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(BtnDesincorp);
    botoes->addWidget(BtnGravar);
    botoes->addWidget(BtnSimular);
    botoes->addWidget(BtnIncorp);

    auto* progresso = new QGridLayout;
    progresso->addWidget(LblStatus, 0, 0);
    progresso->addWidget(Progresso, 1, 0);
    progresso->addWidget(lblAndamento, 2, 0);
    progresso->addWidget(RzLabel1, 0, 1);
    progresso->addWidget(ProgressoGeral, 1, 1);
    progresso->addWidget(lblEtapas, 2, 1);

    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(PnTitulo);
    auto* corpo = new QVBoxLayout;
    corpo->setContentsMargins(10, 6, 10, 8);
    corpo->addLayout(topo);
    corpo->addWidget(RzPageControl1, 1);
    corpo->addWidget(lblInformativoFicha);
    corpo->addLayout(progresso);
    corpo->addLayout(botoes);
    l->addLayout(corpo, 1);

    // activated fires only on a choice made by the user, not on setCurrentIndex in code, so
    // FormShow's selection loads nothing.
    connect(ComboCaminho, qOverload<int>(&QComboBox::activated), this, [this](int) { ComboCaminhoChange(); });
    connect(ComboCaminho, &ListaComSaida::saiu, this, &TFrmIncorpora::CARREGA_ENTIDADE);
    connect(BtnCarregarArquivos, &QPushButton::clicked, this, &TFrmIncorpora::BtnCarregarArquivosClick);
    connect(cbMesDe, qOverload<int>(&QComboBox::activated), this, [this](int) { cbMesDeChange(); });
    connect(cbMesAte, qOverload<int>(&QComboBox::activated), this, [this](int) { cbMesAteChange(); });
    connect(BtnGravar, &QPushButton::clicked, this, &TFrmIncorpora::BtnGravarClick);
    connect(BtnIncorp, &QPushButton::clicked, this, &TFrmIncorpora::BtnIncorpClick);
    connect(BtnSimular, &QPushButton::clicked, this, &TFrmIncorpora::BtnSimularClick);
    connect(BtnDesincorp, &QPushButton::clicked, this, &TFrmIncorpora::BtnDesincorpClick);
    // The filter moves focus with Enter, Up and Down and allows only digits in the dates; see
    // eventFilter.
    for (QWidget* w : std::initializer_list<QWidget*>{DATAINICIAL, DATAFINAL, cbMesDe, cbMesAte}) w->installEventFilter(this);

    // ComboCaminhoChange opens the file chooser through this member, with the folder followed by
    // *.xml as its start.
    escolheArquivo = [this](const QString& pasta) {
        return QFileDialog::getOpenFileName(this, QString(), pasta + "*.xml", "*.XML (*.XML)");
    };

    // After display the three buttons wait for a file and an entity.
    BtnCarregarArquivos->setEnabled(false);
    BtnIncorp->setEnabled(false);
    BtnSimular->setEnabled(false);
    BtnDesincorp->setEnabled(false);
}

TFrmIncorpora::~TFrmIncorpora() {
    // The matching sets and the database allocation sets go with the window.
    try {
        // A destructor must not throw, so any failure while closing the sets is swallowed.
        inc_->fechaFichas();
    } catch (...) {
    }
}

void TFrmIncorpora::montaGrades() {
    RzPageControl1 = new QTabWidget(this);
    RzPageControl1->setObjectName("RzPageControl1");
    // These tables are indexed by indiceClasse(c) and must follow its order; the nullptr slots
    // belong to the class whose grid is gDesDisEX, which has no lookup panel.
    const char* nomes[] = {"gDesDis", "gRecDis", "gDesDisEX", "gRecDisEX"};
    QTableView** grades[] = {&gDesDis, &gRecDis, &gDesDisEX, &gRecDisEX};
    const char* paineis[] = {"pnlLocalizaDesdis", "pnlLocalizaRecDis", nullptr, "pnlLocalizaRecDisEX"};
    QWidget** ponteirosPainel[] = {&pnlLocalizaDesdis, &pnlLocalizaRecDis, nullptr, &pnlLocalizaRecDisEX};
    QLabel** titulos[] = {&titLocalizaDesdis, &titLocalizaRecDis, nullptr, &titLocalizaRecDisEX};
    const char* gradesLocaliza[] = {"gLocalizaDesDis", "gLocalizaRecDis", nullptr, "gLocalizaRecDisEX"};
    QTableView** ponteirosLocaliza[] = {&gLocalizaDesDis, &gLocalizaRecDis, nullptr, &gLocalizaRecDisEX};
    QPushButton** confirmar[] = {&BtnOk, &BtnOkReceita, nullptr, &BtnOKReceitaEX};
    QPushButton** cancelar[] = {&BtnCancel, &BtnCancelReceita, nullptr, &BtnCancelReceitaEX};
    const char* nomesConfirmar[] = {"BtnOk", "BtnOkReceita", nullptr, "BtnOKReceitaEX"};
    const char* nomesCancelar[] = {"BtnCancel", "BtnCancelReceita", nullptr, "BtnCancelReceitaEX"};

    for (ClasseFicha c : incorp::kClassesFicha) {
        const int k = indiceClasse(c);
        auto* aba = new QWidget(RzPageControl1);
        auto* la = new QVBoxLayout(aba);
        la->setContentsMargins(2, 2, 2, 2);
        QTableView* g = novaGrade(aba, nomes[k], true);
        *grades[k] = g;
        // The model is parented to the window and reads inc_->fichas(c) directly, with no copy of
        // its own.
        modelos_[static_cast<size_t>(k)] = new ModeloConjunto(inc_->fichas(c), colunasMatching(c), this);
        g->setModel(modelos_[static_cast<size_t>(k)]);
        const auto& cols = modelos_[static_cast<size_t>(k)]->colunas();
        for (size_t i = 0; i < cols.size(); ++i)
            if (cols[i].oculta) g->setColumnHidden(static_cast<int>(i), true);
        auto* pintor = new PintorFichas(g);
        // Row state comes from the engine at paint time, so a changed relation only needs a
        // repaint, not new model data.
        pintor->estado = [this, c](int linha) { return inc_->estadoFicha(c, static_cast<size_t>(linha)); };
        pintor->aoPintarSemDestino = [this]() {
            // A red row on screen means the matching is not complete.
            if (inc_->avisoFicha) return;
            // The flag makes only the first red row act; the label is updated on the next turn of
            // the event loop, after painting ends, not inside paint().
            inc_->avisoFicha = true;
            QTimer::singleShot(0, this, [this] { mostraAviso(); });
        };
        pintores_[static_cast<size_t>(k)] = pintor;
        g->setItemDelegate(pintor);
        g->installEventFilter(this);
        la->addWidget(g, 1);
        // DespesaEX rows get no click handler because that class has no lookup panel to open.
        if (c != ClasseFicha::DespesaEX)
            connect(g, &QTableView::clicked, this, [this, c](const QModelIndex& i) { gCellClick(c, i.row()); });

        if (paineis[k]) {
            auto* corpo = new QVBoxLayout;
            QTableView* gl = novaGrade(aba, gradesLocaliza[k], false);
            *ponteirosLocaliza[k] = gl;
            modelosLocaliza_[static_cast<size_t>(k)] = new ModeloConjunto(inc_->conjuntoLocaliza(c), colunasLocaliza(c), this);
            gl->setModel(modelosLocaliza_[static_cast<size_t>(k)]);
            // This painter has no estado callback, so lookup rows are always striped.
            gl->setItemDelegate(new PintorFichas(gl));
            corpo->addWidget(gl, 1);
            auto* bl = new QHBoxLayout;
            bl->addStretch(1);
            auto* ok = new QPushButton("&Confirmar", aba);
            ok->setObjectName(nomesConfirmar[k]);
            auto* cancela = new QPushButton("Cancela&r", aba);
            cancela->setObjectName(nomesCancelar[k]);
            *confirmar[k] = ok;
            *cancelar[k] = cancela;
            bl->addWidget(ok);
            bl->addWidget(cancela);
            corpo->addLayout(bl);
            QWidget* p = painel(aba, kTituloLocaliza, paineis[k], corpo);
            *ponteirosPainel[k] = p;
            *titulos[k] = p->findChild<QLabel*>(QString("tit") + paineis[k]);
            p->setMinimumHeight(140);
            p->setMaximumHeight(200);
            // Stays hidden until gCellClick opens it for a clicked row.
            p->setVisible(false);
            la->addWidget(p);
            connect(ok, &QPushButton::clicked, this, [this, c] { BtnConfirmarClick(c); });
            connect(cancela, &QPushButton::clicked, this, [this, c] { BtnCancelarClick(c); });
        }
        RzPageControl1->addTab(aba, qs(std::string(incorp::tituloClasse(c))));
    }
}

QTableView* TFrmIncorpora::grade(ClasseFicha c) const {
    switch (c) {
    case ClasseFicha::DespesaOR: return gDesDis;
    case ClasseFicha::ReceitaOR: return gRecDis;
    case ClasseFicha::DespesaEX: return gDesDisEX;
    case ClasseFicha::ReceitaEX: return gRecDisEX;
    }
    return nullptr;
}

QWidget* TFrmIncorpora::painelLocaliza(ClasseFicha c) const {
    switch (c) {
    case ClasseFicha::DespesaOR: return pnlLocalizaDesdis;
    case ClasseFicha::ReceitaOR: return pnlLocalizaRecDis;
    case ClasseFicha::ReceitaEX: return pnlLocalizaRecDisEX;
    case ClasseFicha::DespesaEX: break;
    }
    return nullptr;
}

QTableView* TFrmIncorpora::gradeLocaliza(ClasseFicha c) const {
    switch (c) {
    case ClasseFicha::DespesaOR: return gLocalizaDesDis;
    case ClasseFicha::ReceitaOR: return gLocalizaRecDis;
    case ClasseFicha::ReceitaEX: return gLocalizaRecDisEX;
    case ClasseFicha::DespesaEX: break;
    }
    return nullptr;
}

PintorFichas* TFrmIncorpora::pintor(ClasseFicha c) const { return pintores_[static_cast<size_t>(indiceClasse(c))]; }

void TFrmIncorpora::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // FormShow runs only on the first show; later showings skip it.
    if (!mostrado_) {
        mostrado_ = true;
        FormShow();
    }
}

void TFrmIncorpora::FormShow() {
    BtnCarregarArquivos->setEnabled(false);
    BtnIncorp->setEnabled(false);
    BtnSimular->setEnabled(false);
    BtnDesincorp->setEnabled(false);
    std::string cliente;
    try {
        // If preparaJanela throws, cliente stays empty and the lookup caption shows no name.
        cliente = inc_->preparaJanela();
    } catch (const std::exception& e) {
        mensagem(TipoMensagem::Erro, "Erro", e.what());
    }
    // The period starts on the first month of the database's year.
    if (inc_->ctx.MEXER > 0) {
        cbMesDeChange();
        cbMesAteChange();
    }
    // The remembered path is listed and selected, not loaded: the file is
    // loaded when the list is left or its choice changes.
    const QSignalBlocker bloqueio(ComboCaminho);
    ComboCaminho->clear();
    ComboCaminho->addItem(incorp::kOutroDiretorio);
    ComboCaminho->setCurrentIndex(0);
    const std::string lembrado = incorp::caminhoLembrado();
    if (!lembrado.empty()) ComboCaminho->addItem(qs(lembrado));
    // With a remembered path the count is 2 and the path is selected; without one only the
    // kOutroDiretorio item is selected.
    ComboCaminho->setCurrentIndex(ComboCaminho->count() - 1);
    titLocalizaDesdis->setText(QString(kTituloLocaliza) + qs(cliente));
    ComboCaminho->setFocus();
}

void TFrmIncorpora::ComboCaminhoChange() {
    // escolhendo_ stops this method and CARREGA_ENTIDADE from running again while the file dialog
    // is open.
    if (escolhendo_) return;
    if (ComboCaminho->currentText() == incorp::kOutroDiretorio) {
        escolhendo_ = true;
        QString pasta;
        try {
            // If the folder cannot be found, pasta stays empty and the dialog opens at its default
            // place.
            pasta = qs(caminhoNativo(CaminhoDB("D")));
        } catch (const std::exception&) {
        }
        const QString arquivo = escolheArquivo(pasta);
        if (!arquivo.isEmpty()) {
            if (!incorp::arquivoIncorporacaoValido(arquivo.toStdString())) {
                mensagem(TipoMensagem::Aviso, "ATENÇÃO", incorp::mensagemArquivoInvalido());
            } else {
                // Valid files are added in ASCII upper case and selected.
                ComboCaminho->addItem(qs(maiusculasAscii(arquivo.toStdString())));
                ComboCaminho->setCurrentIndex(ComboCaminho->count() - 1);
            }
        }
        escolhendo_ = false;
    }
    // Runs for every choice, a cancelled dialog included, so whatever item is current gets loaded.
    CARREGA_ENTIDADE();
}

void TFrmIncorpora::CARREGA_ENTIDADE() {
    if (escolhendo_) return;
    // A loaded file is not reloaded while an entity is chosen.
    if (!CbEntidade->currentText().trimmed().isEmpty()) return;
    BtnIncorp->setEnabled(false);
    BtnSimular->setEnabled(false);
    BtnDesincorp->setEnabled(false);
    // "Outro Diretório..." names no file: nothing to load yet.
    if (ComboCaminho->currentText() == incorp::kOutroDiretorio) {
        BtnCarregarArquivos->setEnabled(false);
        return;
    }
    bool ok = false;
    try {
        // The engine reports whether the file passed its checks; the combo is then refilled from
        // dm_.cdsLookEntidade, and each item's data is its row in that set.
        ok = inc_->CARREGA_ENTIDADE(ComboCaminho->currentText().toStdString());
        CbEntidade->clear();
        const RecordSet& lista = dm_.cdsLookEntidade;
        for (size_t i = 0; i < lista.linhasArmazenadas(); ++i)
            CbEntidade->addItem(qs(win1252ParaUtf8(lista.valor(i, lista.campo("NOME")).comoTexto())),
                                QVariant::fromValue(static_cast<qlonglong>(i)));
        // No entity is preselected, so the guard above still allows reloads until the user picks
        // one.
        CbEntidade->setCurrentIndex(-1);
    } catch (const std::exception& e) {
        // The checks passed; the file could not be read.
        ok = true;
        mensagem(TipoMensagem::Erro, "Erro", e.what());
    }
    // Only a file that passed the checks enables "Carregar Arquivo".
    BtnCarregarArquivos->setEnabled(ok);
}

void TFrmIncorpora::BtnCarregarArquivosClick() {
    std::string nome;
    const int i = CbEntidade->currentIndex();
    const RecordSet& lista = dm_.cdsLookEntidade;
    // The name is read from the set row at the combo's index, which works because CARREGA_ENTIDADE
    // added the items in row order; with no entity chosen, nome stays empty.
    if (i >= 0 && static_cast<size_t>(i) < lista.linhasArmazenadas() && !CbEntidade->currentText().trimmed().isEmpty())
        nome = lista.valor(static_cast<size_t>(i), lista.campo("NOME")).comoTexto();
    // Open lookup panels are closed and the grids re-enabled, since the sets behind them are about
    // to be rebuilt.
    for (ClasseFicha c : incorp::kClassesFicha)
        if (QWidget* p = painelLocaliza(c)) {
            p->setVisible(false);
            grade(c)->setEnabled(true);
        }
    incorp::Incorporacao::ResultadoCarga r = incorp::Incorporacao::ResultadoCarga::Recusada;
    // The grids wait while their sets are rebuilt; the warning about red rows
    // comes with them filled.
    for (ModeloConjunto* m : modelos_) m->suspende();
    try {
        // The callback lets the engine fill the grids partway through the load.
        r = inc_->carregaArquivo(nome, [this] { recarregaGrades(); });
    } catch (const std::exception& e) {
        mensagem(TipoMensagem::Erro, "Erro", e.what());
    }
    // Runs even after an exception, so the models suspended above always get their endResetModel.
    recarregaGrades();
    switch (r) {
    case incorp::Incorporacao::ResultadoCarga::SemEntidade:
        CbEntidade->setFocus();
        BtnIncorp->setEnabled(false);
        BtnSimular->setEnabled(false);
        BtnDesincorp->setEnabled(false);
        break;
    case incorp::Incorporacao::ResultadoCarga::Recusada:
        BtnCarregarArquivos->setEnabled(false);
        BtnIncorp->setEnabled(false);
        BtnSimular->setEnabled(false);
        BtnDesincorp->setEnabled(false);
        break;
    case incorp::Incorporacao::ResultadoCarga::Pronta:
        BtnCarregarArquivos->setEnabled(true);
        BtnIncorp->setEnabled(true);
        BtnSimular->setEnabled(true);
        BtnDesincorp->setEnabled(true);
        break;
    }
    // The label follows avisoFicha, which the painters set when a red row is drawn.
    mostraAviso();
}

void TFrmIncorpora::recarregaGrades() {
    for (ClasseFicha c : incorp::kClassesFicha) {
        modelos_[static_cast<size_t>(indiceClasse(c))]->recarrega();
        QTableView* g = grade(c);
        // The first row is selected, so the grid has a current row for Delete.
        if (g->model()->rowCount() > 0) g->selectRow(0);
        ajustaColunas(g);
    }
}

void TFrmIncorpora::mostraAviso() { lblInformativoFicha->setVisible(inc_->avisoFicha); }

void TFrmIncorpora::cbMesDeChange() {
    // Index 0 is month 1; the date comes from the engine's month helpers for year inc_->ctx.MEXER.
    const int mes = cbMesDe->currentIndex() + 1;
    DATAINICIAL->setDate(paraQDate(incorp::inicioDoMes(mes, inc_->ctx.MEXER)));
}

void TFrmIncorpora::cbMesAteChange() {
    const int mes = cbMesAte->currentIndex() + 1;
    DATAFINAL->setDate(paraQDate(incorp::fimDoMes(mes, inc_->ctx.MEXER)));
}

void TFrmIncorpora::gCellClick(ClasseFicha c, int linha) {
    // A negative row means the click had no valid index.
    if (linha < 0) return;
    QWidget* p = painelLocaliza(c);
    if (!p) return;
    bool aberto = false;
    // Every lookup model is suspended, not only this class's, and each one is reloaded afterwards,
    // whether abreLocaliza succeeds, refuses or throws.
    for (ModeloConjunto* m : modelosLocaliza_)
        if (m) m->suspende();
    try {
        aberto = inc_->abreLocaliza(c, static_cast<size_t>(linha));
    } catch (const std::exception& e) {
        mensagem(TipoMensagem::Erro, "Erro", e.what());
    }
    for (ModeloConjunto* m : modelosLocaliza_)
        if (m) m->recarrega();
    if (!aberto) return;
    // Remembers the source row for BtnConfirmarClick; confirm and cancel set it back to -1.
    linhaRelacao_[static_cast<size_t>(indiceClasse(c))] = linha;
    QTableView* gl = gradeLocaliza(c);
    if (gl->model()->rowCount() > 0) gl->selectRow(0);
    ajustaColunas(gl);
    p->setVisible(true);
    // The main grid stays disabled while the panel is open, so the source row cannot change before
    // confirming.
    grade(c)->setEnabled(false);
}

void TFrmIncorpora::BtnConfirmarClick(ClasseFicha c) {
    const int linha = linhaRelacao_[static_cast<size_t>(indiceClasse(c))];
    const QModelIndex atual = gradeLocaliza(c)->currentIndex();
    if (linha < 0 || !atual.isValid()) return;
    // If the engine refuses, the panel stays open and the grid stays disabled.
    if (!inc_->confirmaRelacao(c, static_cast<size_t>(linha), static_cast<size_t>(atual.row()))) return;
    // Only the colour of the row changes, so a repaint of that row is enough.
    modelos_[static_cast<size_t>(indiceClasse(c))]->linhaMudou(linha);
    lblInformativoFicha->setVisible(false);
    painelLocaliza(c)->setVisible(false);
    grade(c)->setEnabled(true);
    linhaRelacao_[static_cast<size_t>(indiceClasse(c))] = -1;
}

void TFrmIncorpora::BtnCancelarClick(ClasseFicha c) {
    // Cancelling clears the warning label as well, even if red rows remain.
    inc_->cancelaRelacao();
    lblInformativoFicha->setVisible(false);
    painelLocaliza(c)->setVisible(false);
    grade(c)->setEnabled(true);
    linhaRelacao_[static_cast<size_t>(indiceClasse(c))] = -1;
}

void TFrmIncorpora::gKeyDown(ClasseFicha c, int tecla) {
    if (tecla != Qt::Key_Delete) return;
    // Works on the grid's current row; with no current row nothing is removed.
    const QModelIndex atual = grade(c)->currentIndex();
    if (!atual.isValid()) return;
    inc_->removeRelacao(c, static_cast<size_t>(atual.row()));
    // The row is repainted so its state colour follows the removed relation.
    modelos_[static_cast<size_t>(indiceClasse(c))]->linhaMudou(atual.row());
}

void TFrmIncorpora::BtnGravarClick() {
    try {
        inc_->Gravar();
    } catch (const std::exception& e) {
        mensagem(TipoMensagem::Erro, "Erro", e.what());
    }
}

// "&Incorporar": the run with the inputs off; the summary window on the
// closing question's Yes; afterwards the focus on the input a check pointed
// to, or on the path list (the matching sets are closed: the next run needs
// a new "Carregar &Arquivo").
void TFrmIncorpora::BtnIncorpClick() { incorpora(false); }

// "&Simular": the same run inside one transaction rolled back at its end.
void TFrmIncorpora::BtnSimularClick() { incorpora(true); }

void TFrmIncorpora::incorpora(bool simular) {
    DESABILITA_COMPONENTES();
    incorp::EntradaIncorporacao e;
    // The dates go to the engine as dd/MM/yyyy text.
    e.dataInicial = DATAINICIAL->date().toString("dd/MM/yyyy").toStdString();
    e.dataFinal = DATAFINAL->date().toString("dd/MM/yyyy").toStdString();
    // Tells the engine that red, unmatched rows were painted on screen.
    e.fichasSemRelacionamento = inc_->avisoFicha;
    e.arquivo = inc_->arquivo();
    // Set before each run; the engine calls it to show the summary window.
    inc_->mostraResumo = [this](const incorp::Resumo& r) { mostraResumoIncorporacao(this, dm_, r); };
    incorp::ResultadoIncorporacao r;
    r.fim = incorp::FimIncorporacao::Recusada;
    try {
        std::optional<incorp::Simulacao> simulacao;
        // The simulation is created before the run and closed with encerra after it, so the whole
        // run happens inside it.
        if (simular) simulacao.emplace(*inc_);
        r = inc_->incorpora(e);
        if (simulacao) {
            simulacao->encerra();
            // The notice appears only when the run was not refused at its checks.
            if (r.fim != incorp::FimIncorporacao::Recusada)
                mensagem(TipoMensagem::Informacao, "Simulação",
                         std::string(incorp::kLinhaSimulacao) +
                             ".\n\nA incorporação foi simulada do começo ao fim e desfeita: o Resumo mostra o que ela "
                             "faria.");
        }
    } catch (const std::exception& ex) {
        mensagem(TipoMensagem::Erro, "Erro", ex.what());
    }
    HABILITA_COMPONENTES();
    // A refused run keeps the grids as they are and puts the focus on the date that failed its
    // check, if one was named.
    if (r.fim == incorp::FimIncorporacao::Recusada) {
        if (r.foco == incorp::CampoIncorporacao::DataInicial) DATAINICIAL->setFocus();
        if (r.foco == incorp::CampoIncorporacao::DataFinal) DATAFINAL->setFocus();
        return;
    }
    // The grids are reloaded after the run, since the run closes the matching sets.
    recarregaGrades();
    mostraAviso();
    ComboCaminho->setFocus();
}

// "Desincorporar": the engine with the inputs off (its questions, the wait
// window and its final message come through this window); afterwards the
// focus on the date a check pointed to.
void TFrmIncorpora::BtnDesincorpClick() {
    DESABILITA_COMPONENTES();
    incorp::EntradaDesincorporacao e;
    e.dataInicial = DATAINICIAL->date().toString("dd/MM/yyyy").toStdString();
    e.dataFinal = DATAFINAL->date().toString("dd/MM/yyyy").toStdString();
    e.nomeEntidade = CbEntidade->currentText().toStdString();
    incorp::ResultadoDesincorporacao r;
    try {
        r = inc_->BtnDesincorpClick(e);
    } catch (const std::exception& ex) {
        // A wait window left open by the failed run is closed before the error appears.
        fimAguarde();
        mensagem(TipoMensagem::Erro, "Erro", ex.what());
    }
    HABILITA_COMPONENTES();
    // After an exception, r keeps its default value, so the focus moves only if that default names
    // a date.
    if (r.foco == incorp::CampoDesincorporacao::DataInicial) DATAINICIAL->setFocus();
    if (r.foco == incorp::CampoDesincorporacao::DataFinal) DATAFINAL->setFocus();
}

void TFrmIncorpora::habilitaComponentes(bool sim) {
    // The lookup panels' buttons are not in this list; they stay as they are.
    for (QWidget* w : std::initializer_list<QWidget*>{pnlCaminho, pnlPeriodo, pnlEntidade, BtnCarregarArquivos, BtnIncorp,
                                                      BtnSimular, BtnDesincorp})
        w->setEnabled(sim);
}

bool TFrmIncorpora::eventFilter(QObject* o, QEvent* e) {
    // Only key presses are handled; all other events pass through.
    if (e->type() != QEvent::KeyPress) return QWidget::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    for (ClasseFicha c : incorp::kClassesFicha)
        if (o == grade(c) && k->key() == Qt::Key_Delete) {
            gKeyDown(c, k->key());
            return true;
        }
    const bool data = o == DATAINICIAL || o == DATAFINAL;
    const bool mes = o == cbMesDe || o == cbMesAte;
    if (!data && !mes) return QWidget::eventFilter(o, e);
    // Enter and Down go to the next control, Up to the previous one.
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Down) {
        // The key is consumed, so the date editor or combo does not also act on it.
        focusNextChild();
        return true;
    }
    if (k->key() == Qt::Key_Up) {
        focusPreviousChild();
        return true;
    }
    // Typed into a date: digits and Backspace only.
    if (data && !k->text().isEmpty() && k->key() != Qt::Key_Backspace) {
        const QChar ch = k->text().at(0);
        // Printable characters other than digits are dropped, '/' included; keys with empty or
        // non-printable text, such as Tab or the arrows, pass.
        if (ch.isPrint() && !(ch >= '0' && ch <= '9')) return true;
    }
    return QWidget::eventFilter(o, e);
}

void TFrmIncorpora::status(const std::string& texto) {
    andamento_.status(texto);
    LblStatus->setText(qs(texto));
    // Repainted at once because the engine calls this during long work without going back to the
    // event loop.
    LblStatus->repaint();
}

void TFrmIncorpora::progresso(long atual, long total, int barra) {
    // barra 0 drives the overall bar; any other value drives the partial bar.
    mostraProgresso(barra == 0 ? ProgressoGeral : Progresso, atual, total);
    andamento_.progresso(atual, total, barra);
    andamento_.encerrada();
    if (barra == 0)
        lblEtapas->setText(total > 0 ? QString("Etapa %1 de %2").arg(std::min(atual + 1, total)).arg(total) : QString());
    else
        lblAndamento->setText(qs(andamento_.linhas()));
    // Lets the window repaint while user input waits, so clicks cannot start other work mid-run.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool TFrmIncorpora::pergunta(const std::string& titulo, const std::string& texto) {
    return perguntaSimNao(this, qs(titulo), qs(texto));
}

void TFrmIncorpora::mensagem(TipoMensagem tipo, const std::string& titulo, const std::string& texto) {
    mostraMensagem(this, tipo, qs(titulo), qs(texto));
}

// The wait window: created, given its line, shown and repainted; destroyed
// when the work ends.
void TFrmIncorpora::aguarde(const std::string& texto) {
    // Any wait window already shown is replaced and destroyed.
    aguarde_ = std::make_unique<TfrmAguardeVista>();
    aguarde_->mensagem(qs(texto));
    aguarde_->show();
    aguarde_->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFrmIncorpora::fimAguarde() { aguarde_.reset(); }

} // namespace kimb
