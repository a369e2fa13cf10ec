// Reads the exchange packet with a streaming tokenizer made for this XML
// dialect (elements, attributes, character references, comments, processing
// instructions): the file is mapped and read once from start to end, pages
// already read are handed back to the system, and values go straight into the
// record sets with the types of the definitions.
//
// Whatever the file holds, the memory it takes stays bounded by the rows it
// carries: every long scan (an attribute, text, a comment, white space) hands
// back the pages behind it, names are short, elements nest only so deep, and a
// value too long for its column is refused without being copied.
#include "Base64.h"
#include "Pacote.h"

#include "common/Erro.h"
#include "common/ErroSistema.h"
#include "common/Texto.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace kimb::troca {

namespace {

// Read-only mapping of the whole file.
class Mapeamento {
public:
    explicit Mapeamento(const std::string& caminho) {
        int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw Erro("Não foi possível abrir o arquivo \"" + caminho + "\": " + mensagemSistema(errno) + ".");
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            int e = errno;
            ::close(fd);
            throw Erro("Não foi possível ler o arquivo \"" + caminho + "\": " + mensagemSistema(e) + ".");
        }
        if (S_ISDIR(st.st_mode)) {
            ::close(fd);
            throw Erro("Não foi possível ler o arquivo \"" + caminho + "\": " + mensagemSistema(EISDIR) + ".");
        }
        tamanho_ = static_cast<size_t>(st.st_size);
        if (tamanho_ > 0) {
            void* m = ::mmap(nullptr, tamanho_, PROT_READ, MAP_PRIVATE, fd, 0);
            if (m == MAP_FAILED) {
                int e = errno;
                ::close(fd);
                throw Erro("Não foi possível ler o arquivo \"" + caminho + "\": " + mensagemSistema(e) + ".");
            }
            dados_ = static_cast<const char*>(m);
            ::madvise(m, tamanho_, MADV_SEQUENTIAL);
        }
        ::close(fd);
    }
    ~Mapeamento() {
        if (dados_) ::munmap(const_cast<char*>(dados_), tamanho_);
    }
    Mapeamento(const Mapeamento&) = delete;
    Mapeamento& operator=(const Mapeamento&) = delete;
    const char* dados() const { return dados_; }
    size_t tamanho() const { return tamanho_; }
    // Hands back the pages before `ate`; they are read again from the file if touched.
    void libera(const char* ate) {
        size_t fim = static_cast<size_t>(ate - dados_) / pagina() * pagina();
        if (fim > liberado_) {
            ::madvise(const_cast<char*>(dados_) + liberado_, fim - liberado_, MADV_DONTNEED);
            liberado_ = fim;
        }
    }
    // Hands back the whole pages between `de` and `ate`, also ones handed
    // back before and touched again.
    void liberaFaixa(const char* de, const char* ate) {
        size_t i = (static_cast<size_t>(de - dados_) + pagina() - 1) / pagina() * pagina();
        size_t f = static_cast<size_t>(ate - dados_) / pagina() * pagina();
        if (f > i) ::madvise(const_cast<char*>(dados_) + i, f - i, MADV_DONTNEED);
    }

private:
    static size_t pagina() {
        static const size_t p = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        return p;
    }
    const char* dados_ = nullptr;
    size_t tamanho_ = 0;
    size_t liberado_ = 0;
};

// Character classes of the tokenizer.
enum : uint8_t { kBranco = 1, kFimNome = 2, kEspecialValor = 4, kReferencia = 8 };
struct Classes {
    uint8_t c[256] = {};
    constexpr Classes() {
        for (unsigned char x : {' ', '\t', '\r', '\n'}) c[x] |= kBranco | kFimNome;
        for (unsigned char x : {'=', '/', '>', '<', '"', '\'', '?'}) c[x] |= kFimNome;
        for (unsigned char x : {'&', '<', '\t', '\r', '\n', '"', '\''}) c[x] |= kEspecialValor;
        for (unsigned char x : {'&', '\t', '\r', '\n'}) c[x] |= kReferencia;
    }
};
constexpr Classes kClasses;

inline bool branco(char c) { return kClasses.c[static_cast<unsigned char>(c)] & kBranco; }

// First byte from `q` on that ends a name (or `fim`).
inline const char* fimDoNome(const char* q, const char* const fim) {
#ifdef __SSE2__
    // Sixteen bytes a turn; a byte up to '/' or from '<' to '?' stops the
    // turn, and the table tells whether it ends the name ('-' and '.' do not).
    const __m128i ate2f = _mm_set1_epi8(0x2F), mascara = _mm_set1_epi8(static_cast<char>(0xFC)), de3c = _mm_set1_epi8(0x3C);
    while (fim - q >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const __m128i m = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(x, ate2f), x), _mm_cmpeq_epi8(_mm_and_si128(x, mascara), de3c));
        const int bits = _mm_movemask_epi8(m);
        if (!bits) {
            q += 16;
            continue;
        }
        q += __builtin_ctz(static_cast<unsigned>(bits));
        if (kClasses.c[static_cast<unsigned char>(*q)] & kFimNome) return q;
        ++q;
    }
#endif
    while (q < fim && !(kClasses.c[static_cast<unsigned char>(*q)] & kFimNome)) ++q;
    return q;
}

void acrescentaUtf8(std::string& s, uint32_t cp) {
    if (cp < 0x80) s += static_cast<char>(cp);
    else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool digitosFixos(const char* p, int n, int& v) {
    v = 0;
    for (int i = 0; i < n; ++i) {
        unsigned d = static_cast<unsigned char>(p[i]) - '0';
        if (d > 9) return false;
        v = v * 10 + static_cast<int>(d);
    }
    return true;
}

bool leData(std::string_view t, Data& d) {
    int a, m, di;
    if (t.size() != 8 || !digitosFixos(t.data(), 4, a) || !digitosFixos(t.data() + 4, 2, m) ||
        !digitosFixos(t.data() + 6, 2, di) || !Data::valida(a, m, di))
        return false;
    d = Data::deAMD(a, m, di);
    return true;
}

// HH:MM:SSmmm (five digits: seconds × 1000 + milliseconds), HH:MM:SS or HH:MM:SS.mmm
bool leHora(std::string_view t, Hora& h) {
    int hh, mm, ss = 0, ms = 0;
    if (t.size() < 8 || t[2] != ':' || t[5] != ':' || !digitosFixos(t.data(), 2, hh) || !digitosFixos(t.data() + 3, 2, mm))
        return false;
    std::string_view r = t.substr(6);
    if (r.size() == 5) {
        int v;
        if (!digitosFixos(r.data(), 5, v)) return false;
        ss = v / 1000;
        ms = v % 1000;
    } else if (r.size() == 2) {
        if (!digitosFixos(r.data(), 2, ss)) return false;
    } else if (r.size() >= 4 && r.size() <= 6 && r[2] == '.') {
        if (!digitosFixos(r.data(), 2, ss)) return false;
        int n = static_cast<int>(r.size()) - 3;
        if (!digitosFixos(r.data() + 3, n, ms)) return false;
        for (int k = n; k < 3; ++k) ms *= 10;
    } else {
        return false;
    }
    if (hh > 23 || mm > 59 || ss > 59) return false;
    h = Hora::deHMS(hh, mm, ss, ms);
    return true;
}

[[gnu::always_inline]] inline bool leInteiro(std::string_view t, int64_t minimo, int64_t maximo, int64_t& v) {
    const char* p = t.data();
    const char* f = p + t.size();
    while (p < f && *p == ' ') ++p;
    while (f > p && f[-1] == ' ') --f;
    if (p < f && *p == '+') ++p;
    const bool neg = p < f && *p == '-';
    if (neg) ++p;
    if (p == f) return false;
    while (f - p > 1 && *p == '0') ++p;
    if (f - p > 19) return false; // nineteen digits always fit in 64 bits
    uint64_t x = 0;
    for (; p < f; ++p) {
        const unsigned d = static_cast<unsigned char>(*p) - '0';
        if (d > 9) return false;
        x = x * 10 + d;
    }
    if (neg) {
        if (x > static_cast<uint64_t>(-(minimo + 1)) + 1) return false;
        v = x == 0 ? 0 : -static_cast<int64_t>(x - 1) - 1;
        return true;
    }
    if (x > static_cast<uint64_t>(maximo)) return false;
    v = static_cast<int64_t>(x);
    return v >= minimo;
}

bool leDouble(std::string_view t, double& v) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // "nan" and "inf" are not numbers a column can hold.
    return r.ec == std::errc() && r.ptr == t.data() + t.size() && !t.empty() && std::isfinite(v);
}

// The plain decimal form writers use, [-]digits[.digits] with at most 18
// digits, as `escala` decimals (rounded half away from zero as
// Decimal::deTexto does). False for anything else (then read by deTexto).
bool leDecimalSimples(std::string_view t, int escala, int64_t& v) {
    const char* p = t.data();
    const char* const fim = p + t.size();
    bool neg = false;
    if (p < fim && *p == '-') {
        neg = true;
        ++p;
    }
    int64_t x = 0;
    int digitos = 0;
    while (p < fim && static_cast<unsigned>(*p - '0') <= 9) {
        if (digitos == 18) return false;
        x = x * 10 + (*p++ - '0');
        ++digitos;
    }
    int decimais = 0;
    bool arredonda = false;
    if (p < fim && *p == '.') {
        ++p;
        while (p < fim && static_cast<unsigned>(*p - '0') <= 9) {
            if (decimais < escala) {
                if (digitos == 18) return false;
                x = x * 10 + (*p - '0');
                ++decimais;
                ++digitos;
            } else if (decimais == escala) {
                arredonda = *p >= '5';
                ++decimais; // the digits after this one do not count
            }
            ++p;
        }
    }
    if (p != fim || (digitos == 0 && decimais == 0)) return false;
    for (; decimais < escala; ++decimais, ++digitos) {
        if (digitos == 18) return false;
        x *= 10;
    }
    if (arredonda) ++x;
    v = neg ? -x : x;
    return true;
}

int64_t potencia10(int n) {
    int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

const char* descricaoTipo(TipoCampo t) {
    switch (t) {
    case TipoCampo::SmallInt: return "um número inteiro de 16 bits (i2)";
    case TipoCampo::Inteiro: return "um número inteiro de 32 bits (i4)";
    case TipoCampo::BigInt: return "um número inteiro";
    case TipoCampo::Double: return "um número (r8)";
    case TipoCampo::Decimal: return "um número decimal (fixedFMT)";
    case TipoCampo::Data: return "uma data AAAAMMDD";
    case TipoCampo::Hora: return "uma hora";
    case TipoCampo::DataHora: return "uma data e hora";
    case TipoCampo::Memo:
    case TipoCampo::Blob: return "um conteúdo em base64";
    default: return "um texto";
    }
}

// Equality of two short byte strings without a library call.
inline bool iguais(const char* a, const char* b, size_t n) {
    for (; n >= 8; n -= 8, a += 8, b += 8) {
        uint64_t x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y) return false;
    }
    for (; n > 0; --n)
        if (*a++ != *b++) return false;
    return true;
}

// Bounds that keep a hostile file from taking memory or stack.
constexpr size_t kJanela = 8u << 20;            // pages read are handed back every this many bytes
constexpr size_t kValorLongo = 1u << 20;         // an attribute value longer than this is read in pieces
constexpr size_t kNomeMaximo = 1024;             // longest element or attribute name accepted
constexpr size_t kProfundidadeMaxima = 256;      // deepest nesting of elements accepted
constexpr size_t kReferenciaMaxima = 32;         // longest character reference, '&' to ';'
constexpr size_t kNomesNoResumo = 200;           // names kept in each list of the load summary

// A text of the file for a message: at most `n` bytes, UTF-8.
std::string paraMensagem(std::string_view t, bool utf8, size_t n = 40) {
    std::string_view c = t.substr(0, n);
    std::string r;
    if (utf8) {
        size_t pos;
        char32_t cp;
        std::string w;
        // Valid UTF-8 is shown as it is; anything else byte by byte as WIN1252.
        while (!c.empty() && (static_cast<unsigned char>(c.back()) & 0xC0) == 0x80 && c.size() < t.size()) c.remove_suffix(1);
        if (!c.empty() && static_cast<unsigned char>(c.back()) >= 0xC0 && c.size() < t.size()) c.remove_suffix(1);
        r = utf8ParaWin1252Estrito(c, w, pos, cp) == Utf8Estrito::Invalido ? win1252ParaUtf8(c) : std::string(c);
    } else {
        r = win1252ParaUtf8(c);
    }
    if (t.size() > c.size()) r += "...";
    return r;
}

bool tipoInteiro(std::string_view f) {
    return f == "i1" || f == "i2" || f == "i4" || f == "i8" || f == "ui1" || f == "ui2" || f == "ui4" || f == "ui8";
}

// Whether a column declared with `fieldtype` (and DECIMALS) in the file can be
// read as the definition's type. Other writers of the format use neighbouring
// types (Unicode strings, BCD, any integer width); what would change a value
// (a date read as a number, decimals dropped) contradicts the definition.
bool tipoCompativel(const Campo& c, std::string_view f, int decimais) {
    switch (c.tipo) {
    case TipoCampo::Texto:
    case TipoCampo::TextoFixo: return f == "string" || f == "string.uni";
    case TipoCampo::SmallInt:
    case TipoCampo::Inteiro:
    case TipoCampo::BigInt: return tipoInteiro(f);
    case TipoCampo::Double: return tipoInteiro(f) || f == "r4" || f == "r8" || f == "fixed" || f == "fixedFMT";
    case TipoCampo::Decimal:
        if (f == "fixed" || f == "fixedFMT") return decimais <= c.decimais;
        return tipoInteiro(f) || f == "r4" || f == "r8";
    case TipoCampo::Data: return f == "date";
    case TipoCampo::Hora: return f == "time";
    case TipoCampo::DataHora: return f == "SQLdateTime" || f == "dateTime";
    case TipoCampo::Memo:
    case TipoCampo::Blob: return f == "bin.hex";
    }
    return false;
}

// A list of names without repeats, kept short.
class ListaNomes {
public:
    void anota(std::string nome) {
        if (vistos_.count(nome)) return;
        if (nomes_.size() >= kNomesNoResumo) {
            mais_ = true;
            return;
        }
        vistos_.insert(nome);
        nomes_.push_back(std::move(nome));
    }
    void passaPara(std::vector<std::string>& destino, bool& mais) {
        destino = std::move(nomes_);
        mais = mais || mais_;
    }

private:
    std::vector<std::string> nomes_;
    std::unordered_set<std::string> vistos_;
    bool mais_ = false;
};

// Per-table reading state. Columns are found by attribute name: first
// among the columns after the one matched last (writers put the attributes in
// column order, leaving out the nulls), then by a lookup without regard to
// case whose answers are kept (for a bounded number of names).
struct EstadoTabela {
    const DefinicaoTabela* def = nullptr;
    RecordSet* rs = nullptr;
    std::vector<int> requeridos;
    std::vector<std::pair<std::string, int>> outros; // names found by lookup -> column or -1
    std::vector<size_t> marca;                       // row that last set each column (repeated attributes)
    std::vector<bool> declarada;                     // columns the file's METADATA describes
    bool descrita = false;                           // the METADATA describes the table
    bool lida = false;                               // its rows were read
    size_t linhas = 0;
    int ultima = -1;

    // Column of an attribute name; -1 for a name the definition does not
    // have, with `nova` telling whether it is the first time it is seen.
    // The columns' names as compared in the hot loop: length and first eight
    // bytes (zero-padded) in one record, the rest compared only on a match.
    struct NomeColuna {
        uint64_t inicio = 0;
        size_t tamanho = 0;
        const char* dados = nullptr;
    };
    std::vector<NomeColuna> nomes;

    static uint64_t oitoPrimeiros(const char* p, size_t n) {
        uint64_t x = 0;
        std::memcpy(&x, p, n < 8 ? n : 8);
        return x;
    }
    void preparaNomes() {
        nomes.clear();
        for (const Campo& c : def->campos) nomes.push_back({oitoPrimeiros(c.nome.data(), c.nome.size()), c.nome.size(), c.nome.data()});
    }

    [[gnu::always_inline]] int coluna(std::string_view nome, bool& nova) {
        nova = false;
        const uint64_t inicio = oitoPrimeiros(nome.data(), nome.size());
        const size_t tam = nome.size();
        const int n = static_cast<int>(nomes.size());
        const NomeColuna* const ns = nomes.data();
        for (int k = ultima + 1; k < n; ++k) {
            const NomeColuna& c = ns[k];
            if (c.inicio == inicio && c.tamanho == tam && (tam <= 8 || iguais(c.dados + 8, nome.data() + 8, tam - 8)))
                return ultima = k;
        }
        return colunaPorBusca(nome, nova);
    }
    [[gnu::noinline]] int colunaPorBusca(std::string_view nome, bool& nova) {
        if (nome.size() > kNomeMaximo) { // no column has such a name: it is neither looked up nor kept
            nova = true;
            return -1;
        }
        for (const auto& [o, k] : outros)
            if (o == nome) {
                if (k >= 0) ultima = k;
                return k;
            }
        int k = rs->indiceCampo(nome);
        if (outros.size() < 64) outros.emplace_back(std::string(nome), k);
        nova = k < 0;
        if (k >= 0) ultima = k;
        return k;
    }
};

enum class Codificacao { Win1252, Utf8, Ascii };

class Leitor {
public:
    Leitor(const std::string& caminho, Pacote& destino) : caminho_(caminho), arquivo_(caminho), pacote_(destino) {
        ini_ = p_ = arquivo_.dados();
        fim_ = ini_ + arquivo_.tamanho();
        proximaLiberacao_ = ini_ + kJanela / 2;
        lim_ = janela(ini_);
        estados_.resize(pacote_.quantidadeTabelas());
        for (size_t t = 0; t < estados_.size(); ++t) {
            EstadoTabela& e = estados_[t];
            e.def = &pacote_.definicaoDe(t);
            e.rs = &pacote_.tabela(t);
            const size_t n = e.def->campos.size();
            for (size_t c = 0; c < n; ++c)
                if (e.def->campos[c].requerido) e.requeridos.push_back(static_cast<int>(c));
            e.marca.assign(n, 0);
            e.declarada.assign(n, false);
            e.preparaNomes();
        }
    }

    ResumoCarga le() {
        if (arquivo_.tamanho() == 0) throw Erro("O arquivo \"" + caminho_ + "\" está vazio: não é um pacote de dados.");
        prologo();
        std::string_view raiz = nome();
        if (raiz != "DATAPACKET")
            throw Erro("O arquivo \"" + caminho_ + "\" não é um pacote de dados: o elemento principal é \"" +
                       paraMensagem(raiz, cod_ == Codificacao::Utf8, 60) + "\" e não \"DATAPACKET\".");
        bool metadata = false, rowdata = false;
        if (!pulaAtributos()) {
            // Children of DATAPACKET: METADATA, then ROWDATA.
            std::string_view n;
            while (proximo(n)) {
                if (n == "METADATA") {
                    if (metadata) erroXml("o pacote tem mais de um METADATA");
                    if (rowdata) erroXml("o METADATA vem depois do ROWDATA");
                    metadata = true;
                    leMetadata();
                } else if (n == "ROWDATA") {
                    if (rowdata) erroXml("o pacote tem mais de um ROWDATA");
                    if (!metadata) incompleto("METADATA (a descrição das tabelas) antes do ROWDATA");
                    rowdata = true;
                    leRowData();
                } else {
                    pulaElemento(n);
                }
            }
            fechamento("DATAPACKET");
        }
        epilogo();
        if (!metadata) incompleto("METADATA (a descrição das tabelas)");
        if (!rowdata) incompleto("ROWDATA (os dados das tabelas)");
        return resumo();
    }

private:
    // --- errors -----------------------------------------------------------
    // Line of `pos`, counted a window at a time so that a huge file is not
    // brought back into memory for a message.
    size_t linhaArquivo(const char* pos) {
        size_t n = 1;
        for (const char* q = ini_; q < pos && q < fim_;) {
            const char* f = std::min(pos, q + kJanela);
            n += static_cast<size_t>(std::count(q, f, '\n'));
            arquivo_.liberaFaixa(q, f);
            q = f;
        }
        return n;
    }
    [[noreturn, gnu::cold, gnu::noinline]] void erroXml(const std::string& oque, const char* pos = nullptr) {
        if (!pos) pos = p_;
        if (pos >= fim_)
            throw Erro("O arquivo \"" + caminho_ + "\" está incompleto ou corrompido: terminou antes do fim do pacote de dados.");
        throw Erro("O arquivo \"" + caminho_ + "\" não é um XML válido (linha " + std::to_string(linhaArquivo(pos)) +
                   "): " + oque + ".");
    }
    [[noreturn, gnu::cold, gnu::noinline]] void incompleto(const std::string& falta) {
        throw Erro("O arquivo \"" + caminho_ + "\" não é um pacote de dados completo: falta o " + falta + ".");
    }
    std::string ondeNoArquivo(const EstadoTabela& t, const Campo& c) const {
        return "Arquivo \"" + caminho_ + "\", tabela " + t.def->tabela + ", linha " + std::to_string(t.linhas) + ", campo " +
               c.nome + ": ";
    }
    [[noreturn, gnu::cold, gnu::noinline]] void erroValor(const EstadoTabela& t, const Campo& c, std::string_view bruto) {
        throw Erro(ondeNoArquivo(t, c) + "o valor \"" + paraMensagem(bruto, cod_ == Codificacao::Utf8) + "\" não é " +
                   descricaoTipo(c.tipo) + ".");
    }
    // A fault inside the value being read: named by table, row and column
    // when it belongs to one, else by line.
    [[noreturn, gnu::cold, gnu::noinline]] void erroNoValor(const std::string& oque, const char* pos) {
        if (ctxTabela_) throw Erro(ondeNoArquivo(*ctxTabela_, *ctxCampo_) + oque + ".");
        erroXml(oque, pos);
    }
    // A fault of the tag being read, naming the attribute (or element) `nome`.
    [[noreturn, gnu::cold, gnu::noinline]] void erroComNome(const char* oque, std::string_view nome, const char* pos) {
        erroXml(oque + paraMensagem(nome, cod_ == Codificacao::Utf8, 60), pos);
    }
    [[noreturn, gnu::cold, gnu::noinline]] void erroNaLinha(const EstadoTabela& t, const Campo& c, const char* oque) {
        throw Erro(ondeNoArquivo(t, c) + oque);
    }
    [[noreturn, gnu::cold, gnu::noinline]] void erroMetadata(const std::string& oque) {
        throw Erro("O arquivo \"" + caminho_ + "\" não corresponde às tabelas do pacote de dados: " + oque + ".");
    }

    // --- low level ----------------------------------------------------------
    void exige(size_t n) {
        if (static_cast<size_t>(fim_ - p_) < n) erroXml("fim inesperado", fim_);
    }
    bool comeca(const char* s) const {
        size_t n = std::strlen(s);
        return static_cast<size_t>(fim_ - p_) >= n && std::memcmp(p_, s, n) == 0;
    }
    // End of the next window from `q`: where a long scan stops to hand pages back.
    const char* janela(const char* q) const { return static_cast<size_t>(fim_ - q) > kJanela ? q + kJanela : fim_; }
    // Hands back the pages well behind `q` and moves the window to start there.
    void liberaAte(const char* q) {
        arquivo_.libera(q - std::min<size_t>(static_cast<size_t>(q - ini_), 1u << 20));
        proximaLiberacao_ = q + kJanela / 2;
        lim_ = janela(q);
    }
    // Writers put one blank (or none) between the parts of a tag; longer
    // runs, and a run at the window's end, go the long way.
    [[gnu::always_inline]] void pulaBrancos() {
        const char* q = p_;
        if (q >= lim_) [[unlikely]] return pulaBrancosLongos();
        if (branco(*q)) {
            ++q;
            if (q >= lim_ || branco(*q)) [[unlikely]] {
                p_ = q;
                return pulaBrancosLongos();
            }
        }
        p_ = q;
    }
    [[gnu::noinline]] void pulaBrancosLongos() {
        const char* q = p_;
        while (true) {
            if (q >= lim_) {
                if (lim_ == fim_) break;
                liberaAte(q);
            }
            while (q < lim_ && branco(*q)) ++q;
            if (q < lim_) break;
        }
        p_ = q;
    }
    // Skips past the next `marca` (a comment's, a processing instruction's or
    // a CDATA section's end).
    void pulaAte(const char* marca) {
        const size_t n = std::strlen(marca);
        while (true) {
            const char* lim = janela(p_);
            const char* q = static_cast<const char*>(memmem(p_, static_cast<size_t>(lim - p_), marca, n));
            if (q) {
                p_ = q + n;
                return;
            }
            if (lim == fim_) erroXml("fim inesperado", fim_);
            p_ = lim - (n - 1); // the mark may straddle the window's end
            liberaAte(p_);
        }
    }
    void talvezLibera() {
        if (p_ >= proximaLiberacao_) liberaAte(p_);
    }
    // Names are scanned within the window, so that a name without end is
    // never read whole. Element names, and attribute names that are kept,
    // are at most kNomeMaximo bytes long (nomeCurto).
    [[gnu::always_inline]] std::string_view nome() {
        const char* a = p_;
        p_ = fimDoNome(a, lim_);
        if (p_ == a || p_ >= lim_) [[unlikely]] return nomeIncomum(a);
        return {a, static_cast<size_t>(p_ - a)};
    }
    [[gnu::noinline]] std::string_view nomeIncomum(const char* a) {
        while (p_ >= lim_ && lim_ < fim_) { // at the window's end: move the window and look again
            if (static_cast<size_t>(p_ - a) > kNomeMaximo) nomeCurto({a, static_cast<size_t>(p_ - a)});
            liberaAte(a);
            p_ = fimDoNome(a, lim_);
        }
        if (p_ == a) erroXml(p_ < fim_ ? "nome esperado" : "fim inesperado");
        return {a, static_cast<size_t>(p_ - a)};
    }
    void nomeCurto(std::string_view n) {
        if (n.size() > kNomeMaximo) [[unlikely]]
            erroXml("nome com mais de " + std::to_string(kNomeMaximo) + " caracteres (\"" +
                        paraMensagem(n, cod_ == Codificacao::Utf8) + "\")",
                    n.data());
    }
    // Skips comments, processing instructions, CDATA, DOCTYPE and text.
    // Returns with p_ on '<' of an element start or end tag.
    void pulaConteudo() {
        while (true) {
            const char* lim = janela(p_);
            const char* q = static_cast<const char*>(std::memchr(p_, '<', static_cast<size_t>(lim - p_)));
            if (!q) {
                if (lim == fim_) erroXml("fim inesperado", fim_);
                p_ = lim;
                liberaAte(p_);
                continue;
            }
            p_ = q;
            exige(2);
            if (p_[1] == '!') {
                if (comeca("<!--")) pulaAte("-->");
                else if (comeca("<![CDATA[")) pulaAte("]]>");
                else pulaDeclaracao();
            } else if (p_[1] == '?') {
                pulaAte("?>");
            } else {
                return;
            }
        }
    }
    void pulaDeclaracao() { // <!DOCTYPE ...> with an optional [internal subset]
        p_ += 2;
        long colchetes = 0;
        while (p_ < fim_) {
            const char* lim = janela(p_);
            for (; p_ < lim; ++p_) {
                if (*p_ == '[') ++colchetes;
                else if (*p_ == ']') --colchetes;
                else if (*p_ == '>' && colchetes <= 0) {
                    ++p_;
                    return;
                }
            }
            liberaAte(p_);
        }
        erroXml("fim inesperado", fim_);
    }

    // Next child element of the current one. True with its name (p_ after the
    // name, attributes to be read); false when the current element's end tag
    // comes (p_ after "</").
    bool proximo(std::string_view& n) {
        pulaConteudo();
        talvezLibera();
        if (p_[1] == '/') {
            p_ += 2;
            return false;
        }
        ++p_;
        n = nome();
        nomeCurto(n);
        return true;
    }
    void fechamento(std::string_view esperado) {
        const char* pos = p_;
        std::string_view n = nome();
        pulaBrancos();
        if (p_ >= fim_) erroXml("fim inesperado", fim_);
        if (*p_ != '>') erroXml("'>' esperado");
        ++p_;
        if (n != esperado) [[unlikely]]
            erroXml("a marca de fechamento </" + paraMensagem(n, cod_ == Codificacao::Utf8, 60) + "> não corresponde a <" +
                        paraMensagem(esperado, cod_ == Codificacao::Utf8, 60) + ">",
                    pos);
    }

    // Reads one attribute of the open tag. True with name and raw value;
    // false at the tag's end, with `vazio` telling whether it was "/>".
    // A value is scanned a window at a time, handing back the pages behind
    // it; one longer than kValorLongo must not be decoded whole.
    bool atributo(std::string_view& n, std::string_view& v, bool& especial, bool& vazio) {
        pulaBrancos();
        if (p_ >= fim_) erroXml("fim inesperado", fim_);
        if (*p_ == '/') {
            exige(2);
            if (p_[1] != '>') erroXml("'>' esperado");
            p_ += 2;
            vazio = true;
            return false;
        }
        if (*p_ == '>') {
            ++p_;
            vazio = false;
            return false;
        }
        n = nome();
        pulaBrancos();
        if (p_ >= fim_ || *p_ != '=') erroComNome("'=' esperado após o atributo ", n, p_);
        ++p_;
        pulaBrancos();
        if (p_ >= fim_ || (*p_ != '"' && *p_ != '\'')) erroComNome("valor entre aspas esperado no atributo ", n, p_);
        const char aspas = *p_++;
        const char* a = p_;
        especial = false;
        const char* q = p_; // a local cursor keeps the scan in registers
        const char* lim = lim_;
        while (true) {
            bool parou = false; // the scan stopped on a byte to look at
#ifdef __SSE2__
            { // sixteen bytes a turn: the quote, '&', '<' or a control byte stops it
                const __m128i aspas16 = _mm_set1_epi8(aspas), amp16 = _mm_set1_epi8('&'), menor16 = _mm_set1_epi8('<'),
                              controle16 = _mm_set1_epi8(0x1F);
                while (lim - q >= 16) {
                    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
                    const __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, aspas16), _mm_cmpeq_epi8(x, amp16)),
                                                   _mm_or_si128(_mm_cmpeq_epi8(x, menor16), _mm_cmpeq_epi8(_mm_min_epu8(x, controle16), x)));
                    const int bits = _mm_movemask_epi8(m);
                    if (bits) {
                        q += __builtin_ctz(static_cast<unsigned>(bits));
                        parou = true;
                        break;
                    }
                    q += 16;
                }
            }
            // A control byte other than tab, CR and LF is plain: go on after it.
            if (parou && !(kClasses.c[static_cast<unsigned char>(*q)] & kEspecialValor) && *q != aspas) {
                ++q;
                continue;
            }
#endif
            if (!parou) {
                while (lim - q >= 4) { // four bytes a turn: values are mostly plain
                    if (kClasses.c[static_cast<unsigned char>(q[0])] & kEspecialValor) break;
                    if (kClasses.c[static_cast<unsigned char>(q[1])] & kEspecialValor) { q += 1; break; }
                    if (kClasses.c[static_cast<unsigned char>(q[2])] & kEspecialValor) { q += 2; break; }
                    if (kClasses.c[static_cast<unsigned char>(q[3])] & kEspecialValor) { q += 3; break; }
                    q += 4;
                }
                while (q < lim && !(kClasses.c[static_cast<unsigned char>(*q)] & kEspecialValor)) ++q;
            }
            if (q >= lim) {
                if (lim == fim_) erroXml("fim inesperado", fim_);
                // The window's end: the pages behind are handed back as a
                // long value goes.
                liberaAte(q);
                lim = lim_;
                continue;
            }
            char c = *q;
            if (c == aspas) break;
            if (c == '<') erroComNome("'<' dentro do valor do atributo ", n, q);
            if (c == '&' || c == '\t' || c == '\r' || c == '\n') especial = true;
            ++q;
        }
        p_ = q;
        v = {a, static_cast<size_t>(p_ - a)};
        ++p_;
        return true;
    }
    // Skips the attributes; true when the tag was "/>".
    bool pulaAtributos() {
        std::string_view n, v;
        bool esp, vazio;
        while (atributo(n, v, esp, vazio)) {
        }
        return vazio;
    }
    // Skips an element whose name has been read, with all it holds.
    void pulaElemento(std::string_view n) {
        if (!pulaAtributos()) pulaFilhos(n);
    }
    // Skips what an open element holds, up to and including its end tag.
    // Kept without recursion: nesting ends in a message, not in a crash.
    void pulaFilhos(std::string_view n) {
        pilha_.clear();
        pilha_.push_back(n);
        std::string_view filho;
        while (!pilha_.empty()) {
            if (!proximo(filho)) {
                fechamento(pilha_.back());
                pilha_.pop_back();
            } else if (!pulaAtributos()) {
                if (pilha_.size() + profundidade_ >= kProfundidadeMaxima)
                    erroXml("elementos aninhados em mais de " + std::to_string(kProfundidadeMaxima) + " níveis");
                pilha_.push_back(filho);
            }
        }
    }

    // Attribute value with references resolved and white space normalised,
    // appended to `saida`, in WIN1252 (or UTF-8 when the file declares it;
    // converted by the caller).
    void decodificaEm(std::string_view v, std::string& saida) {
        const char* const ini = v.data();
        const char* const fim = ini + v.size();
        const char* p = ini;
        while (p < fim) {
            const char* q = p; // plain bytes are copied a run at a time
            while (q < fim && !(kClasses.c[static_cast<unsigned char>(*q)] & kReferencia)) ++q;
            saida.append(p, q);
            if (q == fim) break;
            const char c = *q;
            p = q + 1;
            if (c == '\r') {
                if (p < fim && *p == '\n') ++p;
                saida += ' ';
            } else if (c != '&') {
                saida += ' ';
            } else {
                const size_t i = static_cast<size_t>(q - ini);
                const size_t f = v.substr(i, kReferenciaMaxima).find(';');
                if (f == std::string_view::npos) erroNoValor("referência sem ';' (\"" + paraMensagem(v.substr(i), cod_ == Codificacao::Utf8, 12) + "\")", q);
                std::string_view ent = v.substr(i + 1, f - 1);
                if (ent == "lt") saida += '<';
                else if (ent == "gt") saida += '>';
                else if (ent == "amp") saida += '&';
                else if (ent == "apos") saida += '\'';
                else if (ent == "quot") saida += '"';
                else if (ent.size() >= 2 && ent[0] == '#') {
                    uint32_t cp = 0;
                    std::from_chars_result r;
                    if (ent[1] == 'x' || ent[1] == 'X') r = std::from_chars(ent.data() + 2, ent.data() + ent.size(), cp, 16);
                    else r = std::from_chars(ent.data() + 1, ent.data() + ent.size(), cp, 10);
                    if (r.ec != std::errc() || r.ptr != ent.data() + ent.size() || ent.size() < (ent[1] == 'x' || ent[1] == 'X' ? 3u : 2u) ||
                        cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                        erroNoValor("referência de caractere inválida &" + std::string(ent) + ";", q);
                    if (cod_ == Codificacao::Utf8) {
                        acrescentaUtf8(saida, cp);
                    } else {
                        const int b = win1252DeCodigo(cp);
                        if (b < 0)
                            erroNoValor("o caractere " + codigoUnicode(cp) + " (&" + std::string(ent) +
                                            ";) não existe no conjunto de caracteres WIN1252 da base de dados",
                                        q);
                        saida += static_cast<char>(b);
                    }
                } else {
                    erroNoValor("entidade desconhecida &" + std::string(ent) + ";", q);
                }
                p = q + f + 1;
            }
        }
    }
    // The same for a value of a row: a fault names table, row and column.
    [[gnu::noinline]] std::string_view decodificaNaLinha(const EstadoTabela& e, const Campo& c, std::string_view v) {
        ctxTabela_ = &e;
        ctxCampo_ = &c;
        tmp_.clear();
        decodificaEm(v, tmp_);
        ctxTabela_ = nullptr;
        return tmp_;
    }
    [[gnu::always_inline]] std::string_view decodifica(std::string_view v, bool especial) {
        if (!especial) return v;
        tmp_.clear();
        decodificaEm(v, tmp_);
        return tmp_;
    }
    static std::string codigoUnicode(char32_t cp) {
        char b[16];
        std::snprintf(b, sizeof b, "U+%04X", static_cast<unsigned>(cp));
        return b;
    }

    // --- packet -------------------------------------------------------------
    void prologo() {
        bool bom = false;
        if (arquivo_.tamanho() >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) {
            bom = true;
            cod_ = Codificacao::Utf8;
            p_ += 3;
        } else if (arquivo_.tamanho() >= 2 && (std::memcmp(p_, "\xFF\xFE", 2) == 0 || std::memcmp(p_, "\xFE\xFF", 2) == 0)) {
            throw Erro("O arquivo \"" + caminho_ + "\" está em UTF-16, que não é aceito: não é um pacote de dados.");
        }
        pulaBrancos();
        bool declarado = false;
        if (comeca("<?xml") && p_ + 5 < fim_ && branco(p_[5])) {
            declarado = true;
            p_ += 5;
            std::string_view n, v;
            bool esp;
            while (true) {
                pulaBrancos();
                if (comeca("?>")) {
                    p_ += 2;
                    break;
                }
                bool vazio;
                if (!atributo(n, v, esp, vazio)) erroXml("declaração XML inválida");
                if (n == "encoding") codificacao(v, bom);
            }
        }
        for (bool primeiro = !declarado;; primeiro = false) {
            pulaBrancos();
            if (p_ >= fim_) {
                if (primeiro) throw Erro("O arquivo \"" + caminho_ + "\" está vazio: não é um pacote de dados.");
                erroXml("nenhum elemento encontrado", fim_);
            }
            if (*p_ != '<') {
                if (primeiro) throw Erro("O arquivo \"" + caminho_ + "\" não é um XML: não é um pacote de dados.");
                erroXml("texto fora do elemento principal");
            }
            exige(2);
            if (p_[1] == '?') pulaAte("?>");
            else if (comeca("<!--")) pulaAte("-->");
            else if (p_[1] == '!') pulaDeclaracao();
            else break;
        }
        ++p_;
    }
    // The declared encoding: UTF-8, or the single-byte WIN1252 the database
    // uses (Latin-1 and ASCII are read as its subsets). Any other is refused:
    // reading it as one of these would change letters silently.
    void codificacao(std::string_view v, bool bom) {
        const std::string e = maiusculasAscii(v.substr(0, 40));
        Codificacao c;
        if (e == "UTF-8" || e == "UTF8") c = Codificacao::Utf8;
        else if (e == "WINDOWS-1252" || e == "CP1252" || e == "WIN1252" || e == "ISO-8859-1" || e == "ISO8859-1" ||
                 e == "ISO_8859-1" || e == "LATIN1")
            c = Codificacao::Win1252;
        else if (e == "US-ASCII" || e == "ASCII") c = Codificacao::Ascii;
        else
            throw Erro("O arquivo \"" + caminho_ + "\" declara a codificação \"" + paraMensagem(v, false) +
                       "\", que não é aceita: o pacote de dados deve estar em WIN1252 ou UTF-8.");
        if (bom && c != Codificacao::Utf8)
            throw Erro("O arquivo \"" + caminho_ + "\" começa com a marca de UTF-8 mas declara a codificação \"" +
                       paraMensagem(v, false) + "\".");
        cod_ = c;
    }
    void epilogo() {
        while (true) {
            pulaBrancos();
            if (p_ >= fim_) return;
            if (comeca("<!--")) pulaAte("-->");
            else if (comeca("<?")) pulaAte("?>");
            else erroXml("conteúdo após o fim do pacote de dados");
        }
    }

    // --- METADATA -----------------------------------------------------------
    // What a FIELD element declares.
    struct Declaracao {
        std::string nome, tipo;
        int decimais = 0;
    };
    // Reads a FIELD's attributes; true when the element was "<FIELD .../>".
    bool leField(Declaracao& d) {
        std::string_view n, v;
        bool esp, vazio;
        while (atributo(n, v, esp, vazio)) {
            if (v.size() > kValorLongo) v = v.substr(0, kNomeMaximo + 1); // no name or type is that long
            if (n == "attrname") d.nome = std::string(decodifica(v, esp));
            else if (n == "fieldtype") d.tipo = std::string(decodifica(v, esp));
            else if (n == "DECIMALS") {
                int64_t x = 0;
                d.decimais = leInteiro(v, 0, 1000, x) ? static_cast<int>(x) : 1000; // unreadable: matches no decimal column
            }
        }
        if (d.nome.empty()) erroXml("FIELD sem attrname no METADATA");
        if (d.tipo.empty()) erroXml("o campo " + paraMensagem(d.nome, cod_ == Codificacao::Utf8, 60) + " do METADATA não tem fieldtype");
        if (cod_ == Codificacao::Utf8) d.nome = utf8ParaWin1252(d.nome);
        return vazio;
    }
    void leMetadata() {
        if (pulaAtributos()) return;
        ++profundidade_;
        std::string_view n;
        bool campos = false;
        while (proximo(n)) {
            if (n != "FIELDS") {
                pulaElemento(n);
                continue;
            }
            if (campos) erroXml("o METADATA tem mais de uma lista FIELDS");
            campos = true;
            leFields([this] { leTabelaDeclarada(); });
        }
        fechamento("METADATA");
        --profundidade_;
    }
    // A FIELDS list whose name has been read: `cadaField` reads each FIELD.
    template <typename F>
    void leFields(F&& cadaField) {
        if (pulaAtributos()) return;
        ++profundidade_;
        std::string_view f;
        while (proximo(f)) {
            if (f == "FIELD") cadaField();
            else pulaElemento(f);
        }
        fechamento("FIELDS");
        --profundidade_;
    }
    // A FIELD of the master record: one table, described by its FIELDS.
    void leTabelaDeclarada() {
        Declaracao d;
        const bool vazio = leField(d);
        const int t = indiceTabela(d.nome);
        if (t < 0) {
            tabelasIgnoradas_.anota(paraMensagem(d.nome, false, 60));
            if (!vazio) pulaFilhos("FIELD");
            return;
        }
        EstadoTabela& e = estados_[static_cast<size_t>(t)];
        if (d.tipo != "nested")
            erroMetadata("a tabela " + e.def->tabela + " é declarada com o tipo \"" + paraMensagem(d.tipo, false, 60) +
                         "\" e não como tabela (\"nested\")");
        if (e.descrita) erroMetadata("a tabela " + e.def->tabela + " é descrita duas vezes no METADATA");
        e.descrita = true;
        if (vazio) return;
        ++profundidade_;
        std::string_view n;
        while (proximo(n)) {
            if (n == "FIELDS") leFields([&] { leColunaDeclarada(e); });
            else pulaElemento(n);
        }
        fechamento("FIELD");
        --profundidade_;
    }
    void leColunaDeclarada(EstadoTabela& e) {
        Declaracao d;
        if (!leField(d)) pulaFilhos("FIELD");
        const int c = e.rs->indiceCampo(d.nome);
        if (c < 0) {
            colunasIgnoradas_.anota(e.def->tabela + "." + paraMensagem(d.nome, false, 60));
            return;
        }
        const Campo& campo = e.def->campos[static_cast<size_t>(c)];
        if (e.declarada[static_cast<size_t>(c)])
            erroMetadata("a coluna " + e.def->tabela + "." + campo.nome + " é descrita duas vezes no METADATA");
        e.declarada[static_cast<size_t>(c)] = true;
        if (!tipoCompativel(campo, d.tipo, d.decimais)) {
            std::string declarado = "\"" + paraMensagem(d.tipo, false, 60) + "\"";
            if (d.tipo == "fixed" || d.tipo == "fixedFMT") declarado += " com " + std::to_string(d.decimais) + " casas decimais";
            erroMetadata("a coluna " + e.def->tabela + "." + campo.nome + " é declarada como " + declarado + ", mas é " +
                         descricaoTipo(campo.tipo) +
                         (campo.tipo == TipoCampo::Decimal ? " com " + std::to_string(campo.decimais) + " casas decimais" : ""));
        }
    }

    // --- ROWDATA ------------------------------------------------------------
    void leRowData() {
        if (pulaAtributos()) return;
        ++profundidade_;
        std::string_view n;
        bool mestre = false;
        while (proximo(n)) {
            if (n == "ROW") {
                if (mestre)
                    erroXml("o pacote tem mais de um registro mestre (ROW): cada tabela seria lida mais de uma vez");
                mestre = true;
                leMestre();
            } else {
                pulaElemento(n);
            }
        }
        fechamento("ROWDATA");
        --profundidade_;
    }
    void leMestre() {
        if (pulaAtributos()) return; // RowState and the like
        ++profundidade_;
        std::string_view n;
        while (proximo(n)) {
            int t = indiceTabela(n);
            if (t < 0) { // a table these definitions do not know
                tabelasIgnoradas_.anota(paraMensagem(n, cod_ == Codificacao::Utf8, 60));
                pulaElemento(n);
                continue;
            }
            EstadoTabela& e = estados_[static_cast<size_t>(t)];
            if (!e.descrita)
                erroMetadata("a tabela " + e.def->tabela + " tem linhas, mas o METADATA não a descreve");
            if (e.lida) erroXml("a tabela " + e.def->tabela + " aparece mais de uma vez no registro mestre");
            e.lida = true;
            leTabela(e, n);
        }
        fechamento("ROW");
        --profundidade_;
    }
    int indiceTabela(std::string_view n) {
        const auto& defs = definicoes();
        for (size_t i = 0; i < defs.size(); ++i)
            if (iguaisSemCaixa(defs[i].tabela, n)) return static_cast<int>(i);
        return -1;
    }
    void leTabela(EstadoTabela& e, std::string_view n) {
        if (pulaAtributos()) return;
        ++profundidade_;
        std::string_view filho;
        while (proximo(filho)) leLinha(e, filho);
        fechamento(n);
        --profundidade_;
    }

    void leLinha(EstadoTabela& e, std::string_view nomeLinha) {
        ++e.linhas;
        const auto& campos = e.def->campos;
        RecordSet& rs = *e.rs;
        rs.iniciaLinha();
        std::string_view n, v;
        bool esp, vazio, nova;
        e.ultima = -1;
        size_t* const marcas = e.marca.data();
        const size_t linha = e.linhas;
        while (atributo(n, v, esp, vazio)) {
            int c = e.coluna(n, nova);
            if (c < 0) { // a column these definitions do not know (RowState among them)
                if (nova) anotaColunaIgnorada(e, n);
                continue;
            }
            const Campo& campo = campos[static_cast<size_t>(c)];
            if (marcas[c] == linha) [[unlikely]]
                erroNaLinha(e, campo, "o atributo aparece mais de uma vez na mesma linha.");
            marcas[c] = linha;
            if (v.size() > kValorLongo) [[unlikely]] valorLongo(e, campo, v, rs, c);
            else converte(e, campo, esp ? decodificaNaLinha(e, campo, v) : v, rs, c);
        }
        if (!vazio) pulaFilhos(nomeLinha);
        for (int c : e.requeridos)
            if (!rs.linhaTem(c)) [[unlikely]]
                erroNaLinha(e, campos[static_cast<size_t>(c)], "o campo é obrigatório e não foi informado.");
        rs.concluiLinha();
    }

    [[gnu::noinline]] void anotaColunaIgnorada(const EstadoTabela& e, std::string_view n) {
        nomeCurto(n);
        if (!iguaisSemCaixa(n, "RowState")) colunasIgnoradas_.anota(e.def->tabela + "." + paraMensagem(n, cod_ == Codificacao::Utf8, 60));
    }

    // A value longer than kValorLongo. Only memo and binary columns hold
    // that much: their text is decoded a window at a time, handing the pages
    // back as it goes. Any other column refuses it without copying it.
    void valorLongo(const EstadoTabela& e, const Campo& c, std::string_view v, RecordSet& rs, int k) {
        if (c.tipo == TipoCampo::Texto || c.tipo == TipoCampo::TextoFixo)
            throw Erro(ondeNoArquivo(e, c) + "o texto tem " + std::to_string(v.size()) + " bytes, mais do que o campo (" +
                       std::to_string(c.tamanho) + " caracteres) pode guardar.");
        if (c.tipo != TipoCampo::Memo && c.tipo != TipoCampo::Blob) erroValor(e, c, v);
        std::string texto;
        ctxTabela_ = &e;
        ctxCampo_ = &c;
        const char* p = v.data();
        const char* const fim = p + v.size();
        while (p < fim) {
            const char* q = static_cast<size_t>(fim - p) > kJanela ? p + kJanela : fim;
            if (q < fim) {
                // Not inside a reference, nor between the CR and LF of a line break.
                for (const char* r = q - 1; r > p && r >= q - kReferenciaMaxima; --r) {
                    if (*r == ';') break;
                    if (*r == '&') {
                        q = r;
                        break;
                    }
                }
                if (q[-1] == '\r') --q;
            }
            decodificaEm({p, static_cast<size_t>(q - p)}, texto);
            arquivo_.liberaFaixa(p, q);
            p = q;
        }
        ctxTabela_ = nullptr;
        conv_.clear();
        if (!decodificaBase64(texto, conv_)) erroValor(e, c, v);
        std::string().swap(texto);
        rs.poeTexto(k, conv_);
        std::string().swap(conv_);
    }

    // Puts the value read for field `k` (of type c) into the row being built.
    void converte(const EstadoTabela& e, const Campo& c, std::string_view t, RecordSet& rs, int k) {
        switch (c.tipo) {
        case TipoCampo::Texto:
        case TipoCampo::TextoFixo: {
            if (cod_ != Codificacao::Win1252) {
                t = textoWin1252(e, c, t);
            }
            if (c.tamanho > 0 && t.size() > static_cast<size_t>(c.tamanho)) t = t.substr(0, static_cast<size_t>(c.tamanho));
            rs.poeTexto(k, t);
            return;
        }
        default: break;
        }
        // A number, date or time written as an empty text is read as null.
        if (t.find_first_not_of(' ') == std::string_view::npos) {
            rs.poeNulo(k);
            return;
        }
        switch (c.tipo) {
        case TipoCampo::SmallInt:
        case TipoCampo::Inteiro:
        case TipoCampo::BigInt: {
            int64_t lim = c.tipo == TipoCampo::SmallInt ? 32767 : c.tipo == TipoCampo::Inteiro ? 2147483647 : INT64_MAX;
            int64_t x;
            if (!leInteiro(t, -lim - 1, lim, x)) erroValor(e, c, t);
            rs.poeInteiro(k, x);
            return;
        }
        case TipoCampo::Double: {
            double x;
            if (!leDouble(t, x)) erroValor(e, c, t);
            rs.poeDouble(k, x);
            return;
        }
        case TipoCampo::Decimal: {
            int64_t x;
            if (!leDecimalSimples(t, c.decimais, x)) {
                std::string_view u = t;
                while (!u.empty() && u.front() == ' ') u.remove_prefix(1);
                while (!u.empty() && u.back() == ' ') u.remove_suffix(1);
                // Full stop as the decimal separator; an exponent may appear.
                if (u.find(',') != std::string_view::npos) erroValor(e, c, t);
                auto d = Decimal::deTexto(u, c.decimais);
                if (!d) erroValor(e, c, t);
                x = d->valor;
            }
            if (c.tamanho > 0 && c.tamanho < 19) {
                int64_t lim = potencia10(c.tamanho);
                if (x >= lim || x <= -lim) erroValor(e, c, t);
            }
            rs.poeDecimal(k, Decimal{x, c.decimais});
            return;
        }
        case TipoCampo::Data: {
            Data d;
            if (!leData(t, d)) erroValor(e, c, t);
            rs.poeData(k, d);
            return;
        }
        case TipoCampo::Hora: {
            Hora h;
            if (!leHora(t, h)) erroValor(e, c, t);
            rs.poeHora(k, h);
            return;
        }
        case TipoCampo::DataHora: {
            DataHora dh;
            if (t.size() < 8 || !leData(t.substr(0, 8), dh.data)) erroValor(e, c, t);
            if (t.size() > 8 && (t[8] != 'T' || !leHora(t.substr(9), dh.hora))) erroValor(e, c, t);
            rs.poeDataHora(k, dh);
            return;
        }
        case TipoCampo::Memo:
        case TipoCampo::Blob: {
            conv_.clear();
            if (!decodificaBase64(t, conv_)) erroValor(e, c, t);
            rs.poeTexto(k, conv_);
            return;
        }
        default: break;
        }
        rs.poeNulo(k);
    }
    // A text of a UTF-8 (or ASCII) file as the WIN1252 bytes of the database;
    // a byte the declared encoding does not allow, or a character WIN1252
    // cannot hold, is refused where it stands: nothing is replaced.
    std::string_view textoWin1252(const EstadoTabela& e, const Campo& c, std::string_view t) {
        if (cod_ == Codificacao::Ascii) {
            for (size_t i = 0; i < t.size(); ++i)
                if (static_cast<unsigned char>(t[i]) >= 0x80) {
                    char b[8];
                    std::snprintf(b, sizeof b, "0x%02X", static_cast<unsigned char>(t[i]));
                    throw Erro(ondeNoArquivo(e, c) + "o byte " + b + " na posição " + std::to_string(i + 1) +
                               " do texto não é ASCII, a codificação que o arquivo declara.");
                }
            return t;
        }
        conv_.clear();
        size_t pos = 0;
        char32_t cp = 0;
        switch (utf8ParaWin1252Estrito(t, conv_, pos, cp)) {
        case Utf8Estrito::Ok: return conv_;
        case Utf8Estrito::Invalido: {
            char b[8];
            std::snprintf(b, sizeof b, "0x%02X", static_cast<unsigned char>(t[pos]));
            throw Erro(ondeNoArquivo(e, c) + "o byte " + b + " na posição " + std::to_string(pos + 1) +
                       " do texto não é UTF-8 válido, a codificação que o arquivo declara (\"" +
                       win1252ParaUtf8(t.substr(0, std::min<size_t>(t.size(), pos + 1)).substr(pos > 30 ? pos - 30 : 0)) + "\").");
        }
        case Utf8Estrito::ForaDoWin1252:
            throw Erro(ondeNoArquivo(e, c) + "o caractere " + codigoUnicode(cp) + " na posição " + std::to_string(pos + 1) +
                       " do texto não existe no conjunto de caracteres WIN1252 da base de dados.");
        }
        return conv_;
    }

    ResumoCarga resumo() {
        ResumoCarga r;
        tabelasIgnoradas_.passaPara(r.tabelasIgnoradas, r.listasCortadas);
        colunasIgnoradas_.passaPara(r.colunasIgnoradas, r.listasCortadas);
        for (const EstadoTabela& e : estados_) {
            if (!e.descrita) {
                r.tabelasAusentes.push_back(e.def->tabela);
                continue;
            }
            for (size_t c = 0; c < e.declarada.size(); ++c)
                if (!e.declarada[c]) r.colunasAusentes.push_back(e.def->tabela + "." + e.def->campos[c].nome);
        }
        return r;
    }

    std::string caminho_;
    Mapeamento arquivo_;
    Pacote& pacote_;
    const char* ini_;
    const char* fim_;
    const char* p_;
    const char* proximaLiberacao_;
    const char* lim_; // end of the window: scans stop there to hand pages back
    Codificacao cod_ = Codificacao::Win1252;
    size_t profundidade_ = 1;         // elements open around the one being read (DATAPACKET counts)
    std::vector<std::string_view> pilha_; // names of the elements being skipped
    const EstadoTabela* ctxTabela_ = nullptr; // the value being decoded belongs to this table...
    const Campo* ctxCampo_ = nullptr;         // ... and column
    std::string tmp_;
    std::string conv_; // a value converted for the row being built
    std::vector<EstadoTabela> estados_;
    ListaNomes tabelasIgnoradas_, colunasIgnoradas_;
};

} // namespace

ResumoCarga carregaPacote(Pacote& pacote, const std::string& caminho) {
    Pacote novo;
    ResumoCarga r = Leitor(caminho, novo).le();
    pacote.troca(novo);
    return r;
}

} // namespace kimb::troca
