"""Post one file as a batch with http.client and read the whole answer.

http.client, like most HTTP/1.1 libraries, sends the whole body before it
reads any of the answer. It sends a file BLOCKSIZE bytes per call (its own
default, 8192, when not given), which for a large body costs the client
itself more time than the service takes. Exits 1 if the answer is not 200
or does not come within 600 s.

    serve_batch_client.py URL FILE [BLOCKSIZE]
"""
import http.client
import os
import sys
import urllib.parse


def main():
    url = urllib.parse.urlsplit(sys.argv[1])
    path = sys.argv[2]
    kind = "text/csv" if path.endswith(".csv") else "application/x-ndjson"
    blocksize = {"blocksize": int(sys.argv[3])} if len(sys.argv) > 3 else {}
    connection = http.client.HTTPConnection(url.hostname, url.port, timeout=600, **blocksize)
    with open(path, "rb") as body:
        connection.request("POST", url.path, body=body,
                           headers={"Content-Type": kind,
                                    "Content-Length": str(os.path.getsize(path))})
    answer = connection.getresponse()
    size = 0
    while chunk := answer.read(1 << 20):
        size += len(chunk)
    if answer.status != 200:
        sys.exit(f"serve_batch_client.py: {answer.status} {answer.reason}")
    print(size)


if __name__ == "__main__":
    main()
