#!/usr/bin/env bash
# A check over COUNT new messages read through IMAP (each captured, then marked handled and its
# \Seen flag given back), beside curl fetching the same messages by UID over one IMAP connection,
# against dovecot on 127.0.0.1. RUNS rounds in one run, each printing its ratio.
#
#   bench/imap_bench.sh [BUILD_DIR]      (COUNT=5000, RUNS=3 by default)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
count=${COUNT:-5000}
runs=${RUNS:-3}
bench="$build/bench/mail_bench"
python=/usr/bin/python3
work=$(mktemp -d)
chmod 755 "$work"  # the servers run as an unprivileged user
cleanup() {
  "$python" "$top/tests/mail_rig/rig.py" stop "$work/rig" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=bench/bench_common.sh
source "$top/bench/bench_common.sh"
ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }

"$python" "$top/tests/mail_rig/rig.py" start "$work/rig" >/dev/null
port=$(grep '^IMAP_PLAIN_PORT=' "$work/rig/rig.env" | cut -d= -f2)
ca_file=$(grep '^CA_FILE=' "$work/rig/rig.env" | cut -d= -f2)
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
inbox="imap://alice:alicepw@127.0.0.1:$port/INBOX"
# dovecot indexes new mail on first sight: let that happen before either side is timed.
curl -s -o /dev/null "$inbox" -X 'UID SEARCH ALL'

echo "messages: $count"
for run in $(seq "$runs"); do
  curl_fetch=$(seconds_of curl -s -o /dev/null "$inbox/;UID=[1-$count]")
  # Back to new and unread for Tidewell: curl's fetch set \Seen, the last round the keyword.
  curl -s -o /dev/null "$inbox" -X "UID STORE 1:* -FLAGS.SILENT (\\Seen \$TidewellDone)"
  read -r tidewell_cycle captured < <("$bench" imap-cycle "$port" alice alicepw "$ca_file")
  [ "$captured" -eq "$count" ] || { echo "captured $captured of $count" >&2; exit 1; }
  printf 'round %d: Tidewell IMAP check %6.2f s, curl IMAP fetch %6.2f s, ratio %s (target <= 1.5)\n' \
    "$run" "$tidewell_cycle" "$curl_fetch" "$(ratio "$tidewell_cycle" "$curl_fetch")"
done
