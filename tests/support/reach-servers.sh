#!/usr/bin/env bash
# The servers the reach tests connect to, made fresh in DIR for each run:
#   - a MariaDB that takes TLS only (require_secure_transport=ON) on a
#     loopback port, IPv4 and IPv6, with a certificate for 127.0.0.1 signed by
#     a CA made here; another CA and an expired certificate beside it;
#     accounts with ed25519, an expired password and a lock;
#   - a private sshd on a loopback port with a host key of its own, a user key
#     pair (one plain, one with a passphrase) and a known_hosts file.
#
#   tests/support/reach-servers.sh start DIR   prints KEY=VALUE lines (also in DIR/env)
#   tests/support/reach-servers.sh stop DIR
set -euo pipefail

cmd=${1:-}
dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
me=$(id -un)
PATH=$PATH:/usr/sbin

pick_port() {
    local p
    for _ in $(seq 1 50); do
        p=$((20000 + RANDOM % 30000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then echo "$p"; return; fi
    done
    echo "no free port found" >&2; exit 1
}

stop_pid() {
    local file=$1
    [ -f "$file" ] || return 0
    local pid
    pid=$(cat "$file")
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$file"
}

make_certs() {
    local c=$dir/certs
    mkdir -p "$c"
    cd "$c"
    local ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
    openssl req -x509 "${ec[@]}" -keyout ca.key -out ca.pem -days 30 -subj /CN=morvane-test-ca 2>/dev/null
    openssl req -x509 "${ec[@]}" -keyout other-ca.key -out other-ca.pem -days 30 -subj /CN=morvane-other-ca 2>/dev/null
    # The server's certificate names 127.0.0.1 and ::1 only, so "localhost"
    # is a wrong name.
    openssl req "${ec[@]}" -keyout server.key -out server.csr -subj /CN=127.0.0.1 2>/dev/null
    printf 'subjectAltName=IP:127.0.0.1,IP:::1\n' >san.ext
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 30 \
        -extfile san.ext -out server.pem 2>/dev/null
    # The same key and names, but valid only in 2020.
    mkdir -p db
    : >db/index.txt
    cat >ca.cnf <<CNF
[ca]
default_ca = test
[test]
database = db/index.txt
new_certs_dir = db
serial = db/serial
default_md = sha256
policy = any
copy_extensions = none
x509_extensions = names
[any]
commonName = supplied
[names]
subjectAltName = IP:127.0.0.1,IP:::1
CNF
    echo 01 >db/serial
    openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -in server.csr -out expired.pem \
        -startdate 20200101000000Z -enddate 20200201000000Z -notext 2>/dev/null
    cp server.pem served.pem
    cd - >/dev/null
}

start_mariadb() {
    local d=$dir/tls port
    port=$(pick_port)
    mkdir -p "$d/tmp"
    # The data folder is kept from run to run; the accounts are made anew.
    if [ ! -d "$d/data/mysql" ]; then
        rm -rf "$d/data"
        mariadb-install-db --no-defaults --datadir="$d/data" --user="$me" --tmpdir="$d/tmp" \
            --auth-root-authentication-method=normal --skip-test-db --skip-name-resolve \
            >"$d/install.log" 2>&1 || { cat "$d/install.log" >&2; exit 1; }
    fi
    rm -f "$d/mysqld.sock"
    mariadbd --no-defaults --datadir="$d/data" --socket="$d/mysqld.sock" --port="$port" \
        --bind-address=127.0.0.1,::1 --pid-file="$d/mysqld.pid" --user="$me" --tmpdir="$d/tmp" \
        --log-error="$d/error.log" --skip-log-bin --skip-name-resolve \
        --innodb-buffer-pool-size=16M --innodb-log-file-size=8M \
        --plugin-load-add=auth_ed25519 --require-secure-transport=ON \
        --ssl-ca="$dir/certs/ca.pem" --ssl-cert="$dir/certs/served.pem" --ssl-key="$dir/certs/server.key" \
        >/dev/null 2>&1 &
    for _ in $(seq 1 300); do
        [ -S "$d/mysqld.sock" ] && mariadb --no-defaults -uroot -S "$d/mysqld.sock" -e 'select 1' >/dev/null 2>&1 && break
        sleep 0.1
    done
    mariadb --no-defaults -uroot -S "$d/mysqld.sock" -e "
        drop user if exists native@'%', ed@'%', expired@'%', expired2@'%', locked@'%';
        create user native@'%' identified by 'native-pw';
        create user ed@'%' identified via ed25519 using password('ed-pw');
        create user expired@'%' identified by 'old-pw' password expire;
        create user expired2@'%' identified by 'old-pw' password expire;
        create user locked@'%' identified by 'locked-pw' account lock;
        grant select on *.* to native@'%';
        grant select on *.* to ed@'%';
        grant select on *.* to expired@'%';
        grant select on *.* to expired2@'%';" \
        || { tail -n 30 "$d/error.log" >&2; exit 1; }
    echo "TLS_PORT=$port"
    echo "TLS_SOCKET=$d/mysqld.sock"
}

start_sshd() {
    local d=$dir/ssh port
    port=$(pick_port)
    mkdir -p "$d"
    rm -f "$d"/host_key* "$d"/user_key* "$d"/locked_key*
    ssh-keygen -q -t ed25519 -N '' -f "$d/host_key"
    ssh-keygen -q -t ed25519 -N '' -f "$d/user_key"
    ssh-keygen -q -t ed25519 -N 'key-phrase' -f "$d/locked_key"
    cat "$d/user_key.pub" "$d/locked_key.pub" >"$d/authorized_keys"
    chmod 600 "$d/authorized_keys"
    # What ~/.ssh/known_hosts holds after one "yes" to ssh.
    echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$d/host_key.pub")" >"$d/known_hosts"
    # Privilege separation needs this directory (missing in containers).
    [ -d /run/sshd ] || mkdir -p /run/sshd 2>/dev/null || true
    cat >"$d/sshd_config" <<CNF
Port $port
ListenAddress 127.0.0.1
HostKey $d/host_key
PidFile $d/sshd.pid
AuthorizedKeysFile $d/authorized_keys
StrictModes no
PermitRootLogin yes
PasswordAuthentication yes
KbdInteractiveAuthentication no
UsePAM no
AllowTcpForwarding yes
LogLevel ERROR
CNF
    "$(command -v sshd)" -f "$d/sshd_config" -E "$d/sshd.log"
    for _ in $(seq 1 50); do [ -f "$d/sshd.pid" ] && break; sleep 0.1; done
    [ -f "$d/sshd.pid" ] || { cat "$d/sshd.log" >&2; exit 1; }
    echo "SSH_PORT=$port"
    echo "SSH_USER=$me"
    echo "SSH_DIR=$d"
}

case "$cmd" in
start)
    "$0" stop "$dir"
    make_certs
    { start_mariadb; start_sshd; echo "CERTS=$dir/certs"; } >"$dir/env"
    cat "$dir/env"
    ;;
stop)
    stop_pid "$dir/ssh/sshd.pid"
    stop_pid "$dir/tls/mysqld.pid"
    ;;
*)
    echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
