# Private Firebird configuration for the program, the tests and the demo.
# Source this file; it touches no system file and starts no system service.
#
#   fb_prepara DIR [PORT]   configuration folder (SuperClassic, so that the
#                           program, quorvel-cli and isql share a database file)
#   fb_usa DIR              exports FIREBIRD and FIREBIRD_LOCK for DIR
#   fb_servidor_inicia DIR  starts a Firebird server on 127.0.0.1:PORT
#   fb_servidor_para DIR    stops it
FB_LIB=/usr/lib/x86_64-linux-gnu/firebird/3.0
FB_USUARIO=XTQRPDU0
FB_SENHA=tlaw

fb_prepara() {
    local dir=$1 porta=${2:-3099}
    mkdir -p "$dir/lock" "$dir/intl"
    ln -sfn "$FB_LIB/firebird.msg" "$dir/firebird.msg"
    ln -sfn "$FB_LIB/plugins" "$dir/plugins"
    ln -sfn /etc/firebird/3.0/plugins.conf "$dir/plugins.conf"
    # intl must hold real copies, a link gives "CHARACTER SET WIN1252 is not installed";
    # replaced (never rewritten in place) and only when they differ: a process
    # of the same folder may have the library loaded.
    cmp -s "$FB_LIB/intl/libfbintl.so" "$dir/intl/libfbintl.so" || cp --remove-destination "$FB_LIB/intl/libfbintl.so" "$dir/intl/libfbintl.so"
    cmp -s "$FB_LIB/intl/fbintl.conf" "$dir/intl/fbintl.conf" || cp -L --remove-destination "$FB_LIB/intl/fbintl.conf" "$dir/intl/fbintl.conf"
    cat > "$dir/firebird.conf" <<CONF
ServerMode = SuperClassic
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $porta
SecurityDatabase = $dir/security3.fdb
UserManager = Srp
AuthServer = Srp, Legacy_Auth
AuthClient = Srp, Legacy_Auth, Win_Sspi
WireCrypt = Enabled
CONF
    : > "$dir/databases.conf"
}

fb_usa() {
    export FIREBIRD=$1 FIREBIRD_LOCK=$1/lock
}

fb_servidor_inicia() {
    local dir=$1
    fb_usa "$dir"
    if [ ! -f "$dir/security3.fdb" ]; then
        local tmp
        tmp=$(mktemp -d)
        {
            echo "create database '$dir/security3.fdb';"
            grep -v -i '^ALTER DATABASE SET LINGER' /usr/share/firebird/3.0/security.sql
            echo "create or alter user SYSDBA password 'masterkey' using plugin Srp;"
            echo "commit;"
        } > "$tmp/sec.sql"
        isql-fb -q -i "$tmp/sec.sql" >/dev/null || { echo "falha ao criar a base de segurança" >&2; rm -rf "$tmp"; return 1; }
        # Users are created through an ordinary database, not the security one.
        echo "create database '$tmp/u.fdb'; create or alter user $FB_USUARIO password '$FB_SENHA' using plugin Srp; commit;" > "$tmp/u.sql"
        isql-fb -q -i "$tmp/u.sql" >/dev/null || { echo "falha ao criar o usuário" >&2; rm -rf "$tmp"; return 1; }
        rm -rf "$tmp"
    fi
    /usr/sbin/firebird > "$dir/servidor.log" 2>&1 &
    echo $! > "$dir/servidor.pid"
    local porta
    porta=$(sed -n 's/^RemoteServicePort = //p' "$dir/firebird.conf")
    for _ in $(seq 1 100); do
        if (exec 3<>/dev/tcp/127.0.0.1/"$porta") 2>/dev/null; then return 0; fi
        sleep 0.05
    done
    echo "o servidor Firebird não abriu a porta $porta" >&2
    return 1
}

fb_servidor_para() {
    local dir=$1 pid
    [ -f "$dir/servidor.pid" ] || return 0
    pid=$(cat "$dir/servidor.pid")
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -KILL "$pid" 2>/dev/null || true
    rm -f "$dir/servidor.pid"
    return 0
}
