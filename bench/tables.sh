# The benchmark tables, for bench/run.sh and bench/export.sh (sourced; needs
# a function `sql` that runs the mariadb client as root on the sandbox).

# Ten columns of the usual kinds; GBK text in one of them, or (charset
# utf8mb4) Chinese with emoji and rare characters in two.
make_table() {
    local name=$1 rows=$2 charset=${3:-gbk} text="concat('商品', seq)" note="concat('备注 note ', seq)"
    if [ "$charset" = utf8mb4 ]; then
        text="concat('商品😀', seq)" note="concat('备注👍🏻 note 𠮷', seq)"
    fi
    sql -e "create database if not exists bench default character set gbk;
        create table if not exists bench.$name (
          id int not null primary key, qty int not null, big bigint not null,
          price decimal(12,2) not null, code char(8) not null, name varchar(20) not null,
          note varchar(40) default null, day date not null, stamp datetime not null, ratio double not null)
        engine=InnoDB default charset=$charset;"
    if [ "$(sql -N -e "select count(*) from bench.$name")" != "$rows" ]; then
        sql -e "set unique_checks=0; truncate bench.$name;
            insert into bench.$name select seq, seq % 1000, seq * 1000003, (seq % 100000) / 7,
              lpad(seq % 99999999, 8, '0'), $text, if(seq % 5 = 0, null, $note),
              '2024-01-01' + interval (seq % 3650) day, '2024-01-01 08:00:00' + interval seq second,
              seq / 3.0 from bench.seq_1_to_$rows;"
    fi
}
