/*
 * Compiles a filter text into a tree of No nodes and tests rows against it. Analisador reads one
 * token ahead and parses by precedence: OR, then AND, then NOT or parentheses, then a single
 * comparison. Along the way it notes each field the text reads and takes the bound values in order
 * for each "?". Values are converted to the field's type at compile time, so avalia only walks the
 * tree and compares for each row.
 */
#include "Filtro.h"

#include "Indice.h"
#include "RecordSet.h"
#include "common/Erro.h"
#include "common/Texto.h"

#include <algorithm>

namespace kimb {

// E and Ou use both children, Nao uses a alone, and Compara and Nulo are leaves that use the field
// members below.
struct Filtro::No {
    enum class Tipo { E, Ou, Nao, Compara, Nulo };
    enum class Op { Igual, Diferente, Menor, Maior, MenorIgual, MaiorIgual };

    Tipo tipo = Tipo::Compara;
    std::unique_ptr<No> a, b;
    // Compara / Nulo
    int campo = -1;
    Op op = Op::Igual;
    Valor literal;
    bool semValor = false; // blank value for a number or date field: matches nothing
    // Set only by a quoted text ending in *, with = or <>. textoPrefixo is that text without the
    // *.
    bool prefixo = false;
    std::string textoPrefixo;
    bool soDia = false; // timestamp against a date without time: compare the day
    Data dia;
    bool negado = false; // IS NOT NULL
};

Filtro::Filtro() = default;
Filtro::~Filtro() = default;
Filtro::Filtro(Filtro&&) noexcept = default;
Filtro& Filtro::operator=(Filtro&&) noexcept = default;

namespace {

using No = Filtro::No;

// Filter text can be WIN1252 bytes, so it is converted for the message unless it is already valid
// UTF-8.
std::string paraMensagem(std::string_view s) { return utf8Valido(s) ? std::string(s) : win1252ParaUtf8(s); }

enum class Tok { Nome, Texto, Numero, Parametro, Op, Abre, Fecha, Virgula, Fim };

struct Token {
    Tok tipo = Tok::Fim;
    std::string texto; // name (as written), value, or operator
    size_t pos = 0;
};

class Analisador {
public:
    Analisador(std::string_view texto, const RecordSet& rs, std::vector<int>& campos, const std::vector<Valor>& valores)
        : s_(texto), rs_(rs), campos_(campos), valores_(valores) {
        // Reads the first token, so t_ always holds the token not yet consumed.
        avanca();
    }

    std::unique_ptr<No> analisa() {
        auto r = ou();
        // Any token left over is an error. For example, "A = 1 B" stops at B.
        if (t_.tipo != Tok::Fim) erro("texto inesperado \"" + t_.texto + "\"", t_.pos);
        if (usados_ != valores_.size())
            erro(std::to_string(valores_.size()) + " valor(es) para " + std::to_string(usados_) + " \"?\"", s_.size());
        return r;
    }

private:
    [[noreturn]] void erro(const std::string& detalhe, size_t pos) const {
        // Positions are 0-based internally and shown 1-based.
        throw Erro("Filtro inválido (" + paraMensagem(detalhe) + ", posição " + std::to_string(pos + 1) + "): " +
                   paraMensagem(s_));
    }

    static bool letra(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$'; }
    static bool digito(char c) { return c >= '0' && c <= '9'; }

    void avanca() {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\r' || s_[p_] == '\n')) ++p_;
        t_ = Token{};
        t_.pos = p_;
        if (p_ >= s_.size()) return;
        char c = s_[p_];
        if (c == '\'') {
            std::string v;
            ++p_;
            for (;;) {
                if (p_ >= s_.size()) erro("texto entre aspas sem fechamento", t_.pos);
                if (s_[p_] == '\'') {
                    // Inside a quoted text, a doubled quote gives one quote, so 'D''AVILA' reads
                    // as D'AVILA.
                    if (p_ + 1 < s_.size() && s_[p_ + 1] == '\'') { v.push_back('\''); p_ += 2; continue; }
                    ++p_;
                    break;
                }
                v.push_back(s_[p_++]);
            }
            t_.tipo = Tok::Texto;
            t_.texto = std::move(v);
        } else if (digito(c) || ((c == '-' || c == '+' || c == '.') && p_ + 1 < s_.size() && digito(s_[p_ + 1]))) {
            size_t ini = p_++;
            while (p_ < s_.size() && (digito(s_[p_]) || s_[p_] == '.')) ++p_;
            t_.tipo = Tok::Numero;
            t_.texto = std::string(s_.substr(ini, p_ - ini));
            // A letter right after the digits, as in 12AB, is rejected rather than read as a
            // number followed by a name.
            if (p_ < s_.size() && letra(s_[p_])) erro("número mal escrito", ini);
        } else if (letra(c)) {
            size_t ini = p_;
            while (p_ < s_.size() && (letra(s_[p_]) || digito(s_[p_]))) ++p_;
            t_.tipo = Tok::Nome;
            t_.texto = std::string(s_.substr(ini, p_ - ini));
        } else if (c == '[' || c == '"') {
            char fecha = c == '[' ? ']' : '"';
            // Bracketed or double-quoted names have no escaping: the first closing character ends
            // them, so a name may hold spaces.
            size_t fim = s_.find(fecha, p_ + 1);
            if (fim == std::string_view::npos) erro("nome de campo sem fechamento", p_);
            t_.tipo = Tok::Nome;
            t_.texto = std::string(s_.substr(p_ + 1, fim - p_ - 1));
            p_ = fim + 1;
        } else if (c == '?') {
            t_.tipo = Tok::Parametro;
            t_.texto = "?";
            ++p_;
        } else if (c == ',') {
            t_.tipo = Tok::Virgula;
            t_.texto = ",";
            ++p_;
        } else if (c == '(' || c == ')') {
            t_.tipo = c == '(' ? Tok::Abre : Tok::Fecha;
            t_.texto = std::string(1, c);
            ++p_;
        } else if (c == '=' || c == '<' || c == '>' || c == '!') {
            std::string op(1, c);
            ++p_;
            // Only a following = or the pair <> join into a two-character operator. A lone ! is
            // rejected, and == reaches comparacao as an unknown operator.
            if (p_ < s_.size() && (s_[p_] == '=' || (c == '<' && s_[p_] == '>'))) op.push_back(s_[p_++]);
            if (op == "!") erro("operador \"!\" desconhecido", t_.pos);
            t_.tipo = Tok::Op;
            t_.texto = op;
        } else {
            erro(std::string("caractere \"") + c + "\" inesperado", p_);
        }
    }

    // Keywords are Nome tokens compared without regard to case, so and, And and AND all match.
    bool palavra(const char* p) const { return t_.tipo == Tok::Nome && iguaisSemCaixa(t_.texto, p); }

    std::unique_ptr<No> ou() {
        auto r = e();
        // Builds a left-leaning chain, so A OR B OR C becomes Ou(Ou(A,B),C). Each operand is
        // parsed by e(), which is why AND binds tighter.
        while (palavra("OR")) {
            avanca();
            auto n = std::make_unique<No>();
            n->tipo = No::Tipo::Ou;
            n->a = std::move(r);
            n->b = e();
            r = std::move(n);
        }
        return r;
    }

    std::unique_ptr<No> e() {
        auto r = fator();
        while (palavra("AND")) {
            avanca();
            auto n = std::make_unique<No>();
            n->tipo = No::Tipo::E;
            n->a = std::move(r);
            n->b = fator();
            r = std::move(n);
        }
        return r;
    }

    std::unique_ptr<No> fator() {
        // NOT covers a single factor, so NOT A = 1 AND B = 2 parses as (NOT A = 1) AND B = 2.
        if (palavra("NOT")) {
            avanca();
            auto n = std::make_unique<No>();
            n->tipo = No::Tipo::Nao;
            n->a = fator();
            return n;
        }
        if (t_.tipo == Tok::Abre) {
            size_t pos = t_.pos;
            avanca();
            auto r = ou();
            if (t_.tipo != Tok::Fecha) erro("parêntese aberto na posição " + std::to_string(pos + 1) + " sem fechamento", t_.pos);
            avanca();
            return r;
        }
        return comparacao();
    }

    static bool reservada(const std::string& t) {
        // These words can never be field names, so "AND = 1" is reported as a missing field.
        for (const char* p : {"AND", "OR", "NOT", "IS", "NULL", "IN"})
            if (iguaisSemCaixa(t, p)) return true;
        return false;
    }

    std::unique_ptr<No> comparacao() {
        if (t_.tipo == Tok::Fim) erro("fim inesperado; esperado um campo", t_.pos);
        if (t_.tipo != Tok::Nome || reservada(t_.texto)) erro("esperado um campo em vez de \"" + t_.texto + "\"", t_.pos);
        int campo = rs_.indiceCampo(t_.texto);
        if (campo < 0)
            erro("o campo " + t_.texto + " não existe em " + (rs_.nome().empty() ? std::string("conjunto de dados") : rs_.nome()),
                 t_.pos);
        // campos_ lists each field once, in the order of its first use.
        if (std::find(campos_.begin(), campos_.end(), campo) == campos_.end()) campos_.push_back(campo);
        // The field is fetched before avanca() moves past its name, and the rest of the comparison
        // reads its type from it.
        const Campo& c = rs_.campos()[static_cast<size_t>(campo)];
        avanca();

        auto n = std::make_unique<No>();
        n->campo = campo;
        if (palavra("IS")) {
            avanca();
            n->tipo = No::Tipo::Nulo;
            if (palavra("NOT")) { n->negado = true; avanca(); }
            if (!palavra("NULL")) erro("esperado NULL depois de IS", t_.pos);
            avanca();
            return n;
        }
        if (palavra("IN")) {
            avanca();
            return lista(campo, c, false);
        }
        // After a field, NOT is accepted only as the start of NOT IN.
        if (palavra("NOT")) {
            avanca();
            if (!palavra("IN")) erro("esperado IN depois de NOT", t_.pos);
            avanca();
            return lista(campo, c, true);
        }
        if (t_.tipo != Tok::Op) erro("esperado um operador de comparação depois de " + c.nome, t_.pos);
        const std::string op = t_.texto;
        size_t posOp = t_.pos;
        if (op == "=") n->op = No::Op::Igual;
        else if (op == "<>" || op == "!=") n->op = No::Op::Diferente;
        else if (op == "<") n->op = No::Op::Menor;
        else if (op == ">") n->op = No::Op::Maior;
        else if (op == "<=") n->op = No::Op::MenorIgual;
        else if (op == ">=") n->op = No::Op::MaiorIgual;
        else erro("operador \"" + op + "\" desconhecido", posOp);
        avanca();

        if (palavra("NULL")) { // X = NULL means X IS NULL
            // X = NULL becomes IS NULL and X <> NULL becomes IS NOT NULL, while X < NULL and the
            // other orderings are errors.
            if (n->op != No::Op::Igual && n->op != No::Op::Diferente) erro("NULL só se compara com = ou <>", t_.pos);
            n->tipo = No::Tipo::Nulo;
            n->negado = n->op == No::Op::Diferente;
            avanca();
            return n;
        }
        valor(*n, c, op);
        return n;
    }

    // X IN (a, b) is X = a OR X = b; X NOT IN (a, b) is X <> a AND X <> b
    // (a null X satisfies neither).
    std::unique_ptr<No> lista(int campo, const Campo& c, bool negado) {
        // Each item becomes one comparison joined to the chain built so far. An empty list "()"
        // fails in valor, because ")" is not a value.
        if (t_.tipo != Tok::Abre) erro("esperado \"(\" depois de IN", t_.pos);
        avanca();
        std::unique_ptr<No> r;
        for (;;) {
            auto n = std::make_unique<No>();
            n->campo = campo;
            n->op = negado ? No::Op::Diferente : No::Op::Igual;
            valor(*n, c, negado ? "NOT IN" : "IN");
            if (r) {
                auto j = std::make_unique<No>();
                j->tipo = negado ? No::Tipo::E : No::Tipo::Ou;
                j->a = std::move(r);
                j->b = std::move(n);
                r = std::move(j);
            } else {
                r = std::move(n);
            }
            if (t_.tipo == Tok::Fecha) break;
            if (t_.tipo != Tok::Virgula) erro("esperado \",\" ou \")\" na lista de IN", t_.pos);
            avanca();
        }
        // Consumes the closing parenthesis that ended the loop.
        avanca();
        return r;
    }

    // Reads the value of a comparison into `n`.
    void valor(No& n, const Campo& c, const std::string& op) {
        if (t_.tipo != Tok::Texto && t_.tipo != Tok::Numero && t_.tipo != Tok::Parametro)
            erro("esperado um valor depois de " + c.nome + " " + op, t_.pos);
        // A bound value goes straight to literal and skips the * test, so a bound text ending in *
        // is matched as written.
        if (t_.tipo == Tok::Parametro) {
            if (usados_ >= valores_.size()) erro("falta o valor do \"?\" número " + std::to_string(usados_ + 1), t_.pos);
            literal(n, c, valores_[usados_++], "?", t_.pos);
            avanca();
            return;
        }
        std::string v = t_.texto;
        size_t posValor = t_.pos;
        bool textoCampo = c.tipo == TipoCampo::Texto || c.tipo == TipoCampo::TextoFixo || c.tipo == TipoCampo::Memo ||
                          c.tipo == TipoCampo::Blob;
        // A prefix applies only to a quoted text with = or <>. BALCO < '32*' compares against the
        // text 32* itself, and numbers are never prefixes.
        if (t_.tipo == Tok::Texto && !v.empty() && v.back() == '*' && (n.op == No::Op::Igual || n.op == No::Op::Diferente)) {
            if (!textoCampo) erro("o valor terminado em * só serve para campos de texto (" + c.nome + ")", posValor);
            n.prefixo = true;
            n.textoPrefixo = v.substr(0, v.size() - 1);
            avanca();
            return;
        }
        literal(n, c, Valor(v), "'" + v + "'", posValor);
        avanca();
    }

    // The value of a comparison read as the field's type. A null (a bound
    // Valor()) matches no row, as a blank one does.
    void literal(No& n, const Campo& c, const Valor& v, const std::string& comoEscrito, size_t pos) {
        Valor lit;
        // For example, '12' against an integer field becomes 12, while 'abc' against a date field
        // fails here.
        if (!converteParaCampo(v, c, lit))
            erro("o valor " + comoEscrito + " não serve para o campo " + c.nome + " (" + nomeTipo(c.tipo) + ")", pos);
        n.literal = lit;
        // A value that converts to null, such as '' for a number or date field, is kept as a flag
        // that matches no row.
        n.semValor = lit.nulo();
        // The day-only comparison is chosen when the converted value is a plain Data. A value
        // written with a time converts to a date-time instead and is compared in full.
        if ((c.tipo == TipoCampo::DataHora || c.tipo == TipoCampo::Data) && lit.ehData()) {
            n.soDia = true;
            n.dia = std::get<Data>(lit.variante());
        }
    }

    std::string_view s_;
    const RecordSet& rs_;
    std::vector<int>& campos_;
    const std::vector<Valor>& valores_;
    size_t usados_ = 0;
    size_t p_ = 0;
    Token t_;
};

// r is a three-way result: below zero, zero or above zero. For example, Menor with r = -1 gives
// true.
bool resultado(No::Op op, int r) {
    switch (op) {
    case No::Op::Igual: return r == 0;
    case No::Op::Diferente: return r != 0;
    case No::Op::Menor: return r < 0;
    case No::Op::Maior: return r > 0;
    case No::Op::MenorIgual: return r <= 0;
    case No::Op::MaiorIgual: return r >= 0;
    }
    return false;
}

bool avalia(const No& n, const RecordSet& rs, size_t linha) {
    switch (n.tipo) {
    // && and || stop at the first child that settles the result.
    case No::Tipo::E: return avalia(*n.a, rs, linha) && avalia(*n.b, rs, linha);
    case No::Tipo::Ou: return avalia(*n.a, rs, linha) || avalia(*n.b, rs, linha);
    case No::Tipo::Nao: return !avalia(*n.a, rs, linha);
    // A null field with negado false gives true, which is IS NULL. Negado flips it to IS NOT NULL.
    case No::Tipo::Nulo: return rs.valor(linha, n.campo).nulo() != n.negado;
    case No::Tipo::Compara: break;
    }
    const Valor& v = rs.valor(linha, n.campo);
    // A null field or blank literal fails even <>. NOT (A = 1) is still true for a null A, because
    // Nao inverts the false.
    if (v.nulo() || n.semValor) return false;
    if (n.prefixo) {
        std::string tmp;
        std::string_view s;
        if (v.ehTexto()) s = v.texto();
        else { tmp = v.comoTexto(); s = tmp; }
        bool comeca = s.substr(0, n.textoPrefixo.size()) == n.textoPrefixo;
        return n.op == No::Op::Igual ? comeca : !comeca;
    }
    const Campo& c = rs.campos()[static_cast<size_t>(n.campo)];
    if (n.soDia) {
        Data d;
        // A timestamp gives its day. For DATAE <= '31/01/2015', a row at 31/01/2015 14:00 has the
        // same day, so r is 0 and the row is kept.
        if (v.ehData() || v.ehDataHora()) d = v.comoData();
        else {
            Valor x;
            // A row value that cannot be read as a date fails the comparison instead of raising an
            // error.
            if (!converteParaCampo(v, c, x) || !(x.ehData() || x.ehDataHora())) return false;
            d = x.comoData();
        }
        return resultado(n.op, d < n.dia ? -1 : (n.dia < d ? 1 : 0));
    }
    // comparaNoCampo gives a three-way result by the field's type, for example ignoring trailing
    // blanks for CHAR, as Filtro.h describes.
    return resultado(n.op, comparaNoCampo(v, n.literal, c));
}

} // namespace

Filtro Filtro::compila(std::string_view texto, const RecordSet& rs, const std::vector<Valor>& valores) {
    Filtro f;
    bool branco = std::all_of(texto.begin(), texto.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
    // Only a blank text with no values gives the empty filter. A blank text with values is parsed
    // and fails with "fim inesperado".
    if (branco && valores.empty()) return f;
    // The parser writes the list of fields read straight into the filter being returned.
    Analisador a(texto, rs, f.campos_, valores);
    f.raiz_ = a.analisa();
    return f;
}

// A filter with no tree, which is what a blank text gives, accepts every row.
bool Filtro::aceita(const RecordSet& rs, size_t linha) const { return !raiz_ || avalia(*raiz_, rs, linha); }

} // namespace kimb
