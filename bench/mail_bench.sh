#!/usr/bin/env bash
# Tidewell's mail throughput beside reference clients, on 127.0.0.1 only:
#  - a sending pass of COUNT personalised HTML messages with one 20 KB attachment against
#    Postfix's smtp-sink, beside smtp-source and Python's smtplib sending messages of the same
#    size over one connection;
#  - a check cycle over COUNT new messages in dovecot (each captured), beside curl fetching the
#    same messages over one connection.
# Needs the postfix package for smtp-sink and smtp-source (the postfix service is not run).
#
#   bench/mail_bench.sh [BUILD_DIR]      (COUNT=5000 by default)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
count=${COUNT:-5000}
bench="$build/bench/mail_bench"
python=/usr/bin/python3
work=$(mktemp -d)
chmod 755 "$work"  # the servers run as an unprivileged user
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  "$python" "$top/tests/mail_rig/rig.py" stop "$work/rig" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=bench/bench_common.sh
source "$top/bench/bench_common.sh"
ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }

# --- Sending -------------------------------------------------------------------------------
port=$(free_port)
as_user=()
[ "$(id -u)" -eq 0 ] && as_user=(-u nobody)
smtp-sink "${as_user[@]}" "127.0.0.1:$port" 256 &
pids+=($!)
wait_for_port "$port"

read -r tidewell_send sent bytes < <("$bench" send "$port" "$count" 20)
journal=$("$bench" journal "$count")
source_send=$(seconds_of smtp-source -d -s 1 -m "$count" -l "$bytes" -f list@example.net \
  -t reader@example.net "127.0.0.1:$port")
smtplib_send=$(seconds_of "$python" - "$port" "$count" "$bytes" <<'PY'
import smtplib, sys
port, count, size = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
head = b"From: list@example.net\r\nTo: reader@example.net\r\nSubject: News\r\n\r\n"
line = b"x" * 74 + b"\r\n"
body = (line * (size // len(line) + 1))[: max(0, size - len(head))]
message = head + body
with smtplib.SMTP("127.0.0.1", port) as smtp:
    for _ in range(count):
        smtp.sendmail("list@example.net", ["reader@example.net"], message)
PY
)

# --- Receiving -----------------------------------------------------------------------------
"$python" "$top/tests/mail_rig/rig.py" start "$work/rig" >/dev/null
pop_port=$(grep '^POP_PLAIN_PORT=' "$work/rig/rig.env" | cut -d= -f2)
"$python" - "$top/tests/mail_rig" "$work/rig" "$count" <<'PY'
import os, sys
sys.path.insert(0, sys.argv[1])
import rig
d, count = sys.argv[2], int(sys.argv[3])
rig.make_maildir(d, "alice")
for i in range(count):
    data = ("From: Reader %d <reader%d@example.org>\r\nTo: alice@example.net\r\n"
            "Subject: please join\r\nMessage-ID: <%d@example.org>\r\n\r\n"
            "Hello, I would like to join.\r\n" % (i, i, i)).encode() + b"x" * 2000 + b"\r\n"
    name = "%d.%d.bench" % (i, os.getpid())
    tmp = os.path.join(d, "mail", "alice", "Maildir", "tmp", name)
    with open(tmp, "wb") as f:
        f.write(data)
    rig.give_to_servers(tmp)
    os.rename(tmp, os.path.join(d, "mail", "alice", "Maildir", "new", name))
PY
curl_fetch=$(seconds_of curl -s -o /dev/null "pop3://alice:alicepw@127.0.0.1:$pop_port/[1-$count]")
ca_file=$(grep '^CA_FILE=' "$work/rig/rig.env" | cut -d= -f2)
read -r tidewell_cycle captured < <("$bench" cycle "$pop_port" alice alicepw "$ca_file")

echo "messages: $count sent of $bytes bytes each, $captured captured"
printf '%-34s %8.2f s %8.0f msg/s\n' "Tidewell sending pass" "$tidewell_send" \
  "$(echo "$count / $tidewell_send" | bc -l)"
printf '%-34s %8.2f s %8.0f msg/s\n' "smtp-source (one connection)" "$source_send" \
  "$(echo "$count / $source_send" | bc -l)"
printf '%-34s %8.2f s %8.0f msg/s\n' "Python smtplib (one connection)" "$smtplib_send" \
  "$(echo "$count / $smtplib_send" | bc -l)"
printf '%-34s %8.2f s\n' "Tidewell check cycle" "$tidewell_cycle"
printf '%-34s %8.2f s\n' "curl POP3 fetch (one connection)" "$curl_fetch"
echo "Tidewell rate / smtp-source rate:  $(ratio "$source_send" "$tidewell_send")  (target >= 0.90)"
echo "Tidewell rate / smtplib rate:      $(ratio "$smtplib_send" "$tidewell_send")  (target > 1)"
echo "Send journal and rate file / pass: $(ratio "$journal" "$tidewell_send")  (target <= 0.10)"
echo "Tidewell cycle / curl fetch time:  $(ratio "$tidewell_cycle" "$curl_fetch")  (target <= 1.5)"
