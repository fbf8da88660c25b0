"""The memory of `kvpay serve` over many rounds of concurrent batches: what
the batches of one round use is given back before the next, so that the
service's size after the last round is about that after the third."""

import http.client
import re
import threading
import unittest

from serve_support import GUARD, Server, example, read


def post_batch(port, body):
    """The status of a batch posted with http.client, its answer read whole."""
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=GUARD)
    try:
        conn.request("POST", "/v1/price", body=body, headers={"Content-Type": "application/x-ndjson"})
        res = conn.getresponse()
        res.read()
        return res.status
    finally:
        conn.close()


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        return int(re.search(r"^VmRSS:\s+(\d+) kB", f.read(), re.M).group(1))


class Memory(unittest.TestCase):
    def test_memory_stays_flat_over_rounds_of_batches(self):
        # Sixteen batches of about 2,000 rows at once and one of 20,000, in
        # each round.
        small = read(example("claims.jsonl")) * 40
        large = small * 10
        rounds, concurrent = 20, 16

        def post(body, results):
            results.append(post_batch(server.port, body))

        rss = []
        with Server("--max-batches", str(concurrent + 1)) as server:
            for _ in range(rounds):
                results = []
                posters = [threading.Thread(target=post, args=(small, results)) for _ in range(concurrent)]
                posters.append(threading.Thread(target=post, args=(large, results)))
                for t in posters:
                    t.start()
                for t in posters:
                    t.join(GUARD)
                self.assertEqual(sorted(results), sorted([200] * (concurrent + 1)))
                rss.append(rss_kib(server.proc.pid))
        # By the third round the service holds what a round needs; from one
        # round to the next its size moves by a megabyte or two either way,
        # so the base is the largest of the first three.
        self.assertLessEqual(rss[-1], max(rss[:3]) * 1.2, "memory grew over the rounds: %r KiB" % rss)


if __name__ == "__main__":
    from serve_support import main
    main(__doc__)
