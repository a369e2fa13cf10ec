/*
 * Writes rows of one source set into one database table, either one INSERT per row or, when the
 * database is reached through a server, a block of rows per EXECUTE BLOCK. copia builds each row
 * with a Correspondencia and then either writes it at once through InsercaoTabela or queues it.
 * grava empties the queue, falling back to single-row writes for a short or refused block. Each
 * written row passes through gravada, which appends it to the optional target set and calls its
 * function with true.
 */
#include "incorporation/execucao/CopiaEmBloco.h"

#include "common/Falhas.h"
#include "data/Comando.h"
#include "data/Conexao.h"
#include "data/ErroBanco.h"
#include "data/Indice.h"
#include "incorporation/Incorpora.h"
#include "incorporation/execucao/CopiaLinha.h"
#include "incorporation/execucao/Etapa.h"

namespace kimb::incorp {

// True for a nonempty name that does not start with '/' and contains ':'. For example,
// "srv:/dados/k.fdb" gives true and "/dados/k.fdb" gives false.
bool bancoPorServidor(const std::string& banco) {
    return !banco.empty() && banco[0] != '/' && banco.find(':') != std::string::npos;
}

CopiaEmBloco::CopiaEmBloco(Etapa& e, const RecordSet& origem, std::string_view nomeOrigem, std::string tabela,
                           RecordSet* alvo)
    : e_(e), origem_(origem), tabela_(std::move(tabela)), alvo_(alvo), pontoLinha_("linha-" + e.nome()) {
    // The destination columns come from the table's metadata. The correspondence, the single-row
    // INSERT and camposAlvo_ therefore share one column order, and monta's value vectors follow
    // it.
    const std::vector<std::string> destino = e_.inc().conexao().metadados(tabela_).colunas;
    corr_ = std::make_unique<Correspondencia>(origem_.campos(), nomeOrigem, destino, true);
    ins_ = std::make_unique<InsercaoTabela>(e_.tra(), tabela_, destino);
    // camposAlvo_[d] is the target set's field for destination column d, or negative when the
    // target has no such field; gravada skips those.
    if (alvo_)
        for (const auto& d : destino) camposAlvo_.push_back(alvo_->indiceCampo(d));
    emBlocos_ = bancoPorServidor(e_.inc().conexao().parametros().banco);
}

CopiaEmBloco::~CopiaEmBloco() = default;

void CopiaEmBloco::copia(size_t linha, std::function<void(bool)> fim) {
    // No commitment lookup is passed here, so a PkempDoItem rule writes NULL. monta reassigns
    // valores_ and atribuido_ in full, so moving them out below leaves nothing stale for the next
    // row.
    corr_->monta(origem_, linha, e_.ctx(), {}, valores_, atribuido_);
    if (!emBlocos_) {
        Pendente p{std::move(valores_), std::move(atribuido_), std::move(fim)};
        sozinha(p);
        return;
    }
    // A block holds rows with the same assigned columns.
    if (!fila_.empty() && fila_.front().atribuido != atribuido_) grava();
    fila_.push_back({std::move(valores_), std::move(atribuido_), std::move(fim)});
    // With kLinhasPorBloco rows queued the block is full and is written now. A mask change above
    // empties the queue earlier, while it is still short, and those rows then go one by one.
    if (fila_.size() == kLinhasPorBloco) grava();
}

bd::Comando& CopiaEmBloco::bloco(const std::vector<char>& atribuido) {
    // The mask holds the raw 0/1 bytes of atribuido, one per destination column. Only one prepared
    // block is kept, and a different mask replaces it.
    const std::string mascara(atribuido.begin(), atribuido.end());
    if (comandoBloco_ && mascara == mascaraBloco_) return *comandoBloco_;
    const std::vector<std::string>& colunas = corr_->destino();
    auto citado = [](const std::string& n) {
        std::string r = "\"";
        for (char c : n) {
            if (c == '"') r += '"';
            r += c;
        }
        return r + "\"";
    };
    std::string declara, corpo, lista;
    for (size_t c = 0; c < colunas.size(); ++c)
        if (atribuido[c]) lista += (lista.empty() ? "" : ", ") + citado(colunas[c]);
    for (size_t l = 0; l < kLinhasPorBloco; ++l) {
        std::string valores;
        for (size_t c = 0; c < colunas.size(); ++c) {
            if (!atribuido[c]) continue;
            // Parameter names carry the row and the destination column index. With columns 0 and 2
            // assigned, row 1 declares P1_0 and P1_2, each typed as its column through TYPE OF
            // COLUMN.
            const std::string p = "P" + std::to_string(l) + "_" + std::to_string(c);
            declara += (declara.empty() ? "" : ", ") + p + " TYPE OF COLUMN " + citado(tabela_) + "." + citado(colunas[c]) + " = ?";
            valores += (valores.empty() ? ":" : ", :") + p;
        }
        corpo += "INSERT INTO " + citado(tabela_) + " (" + lista + ") VALUES (" + valores + ");\n";
    }
    comandoBloco_ = std::make_unique<bd::Comando>(e_.tra(), "EXECUTE BLOCK (" + declara + ") AS BEGIN\n" + corpo + "END");
    mascaraBloco_ = mascara;
    return *comandoBloco_;
}

void CopiaEmBloco::grava() {
    if (fila_.empty()) return;
    if (fila_.size() == kLinhasPorBloco) {
        bd::Comando& c = bloco(fila_.front().atribuido);
        params_.clear();
        // Parameters go row by row, with assigned columns in ascending order, which is the order
        // the block declares them in. With 5 assigned columns that makes 160 values.
        for (const Pendente& p : fila_)
            for (size_t i = 0; i < p.valores.size(); ++i)
                if (p.atribuido[i]) params_.push_back(p.valores[i]);
        bool escrito = true;
        try {
            c.executa(params_);
        } catch (const bd::ErroBanco&) {
            escrito = false; // undone whole: its rows go one by one below
        }
        if (escrito) {
            for (Pendente& p : fila_) gravada(p);
            fila_.clear();
            return;
        }
    }
    // A short block (the step's last rows), or one the database refused.
    for (Pendente& p : fila_) sozinha(p);
    fila_.clear();
}

void CopiaEmBloco::sozinha(Pendente& p) {
    try {
        ins_->insere(p.valores, p.atribuido);
    } catch (const bd::ErroBanco& erro) {
        // When bd::esperaEsgotada holds for the error, recusada rethrows it, so fim is not called
        // and the exception leaves grava or copia.
        e_.recusada(erro);
        p.fim(false);
        return;
    }
    gravada(p);
}

void CopiaEmBloco::gravada(Pendente& p) {
    if (alvo_) {
        std::vector<Valor> nova(alvo_->quantidadeCampos());
        for (size_t d = 0; d < camposAlvo_.size(); ++d) {
            const int f = camposAlvo_[d];
            if (f < 0 || !p.atribuido[d]) continue;
            Valor v;
            // A value that cannot be read as the target field's type leaves that field null rather
            // than failing a row already written.
            if (converteParaCampo(p.valores[d], alvo_->campos()[static_cast<size_t>(f)], v))
                nova[static_cast<size_t>(f)] = std::move(v);
        }
        alvo_->acrescentaOriginal(std::move(nova));
    }
    p.fim(true);
    falhas::pontoDeMorte(pontoLinha_.c_str());
}

} // namespace kimb::incorp
