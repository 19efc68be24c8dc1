#!/usr/bin/python3
"""Stand-in for the local and center speech engines: the gRPC service
/api.IstService/StreamingRecognize, written apart from the service's client
(its messages compiled from API.proto with protoc --python_out).

    speech_engine_peer.py [--port P] [--start-delay MS]
    speech_engine_peer.py client --target HOST:PORT --seconds S

Serving (on 127.0.0.1 and ::1, port P, 0 for any), it prints one JSON event
per line: {"event":"ready","port":P}, then for every stream
{"event":"stream","stream":N}, each request {"event":"request","stream":N,
"index":I,"bytes":B,"zero":bool,"is_final":...,"language":...,
"trans_language":...,"hot_word_id":...,"format":...,"sample_rate":...,
"appid":...,"uid":...,"deviceid":...,"version":...,"df":...,
"requestid":...,"accesskey":...} and its end {"event":"stream-end",
"stream":N,"requests":R,"how":"half-closed"|"closed"|"failed"|"cancelled"}.
Commands on stdin, one JSON object per line, each answered with
{"event":"done","cmd":...}; they act on the newest stream:
  {"cmd":"reply","content":T,"code":"000000","type":"0","trace_id":""}
  {"cmd":"reply-invalid-utf8"}     a result whose content is not UTF-8
  {"cmd":"close"}                  end the stream with OK at once
  {"cmd":"fail","code":N,"details":T}  end it with that status
  {"cmd":"hold","on":true}         keep a half-closed stream open
  {"cmd":"quiet","on":true}        count requests instead of printing them
  {"cmd":"stats"}                  {"event":"stats","requests":R,"bytes":B}
--start-delay MS waits that long before it listens.

As a client it sends 1280 bytes of audio every 40 ms on one stream for S
seconds and prints {"event":"client-done","requests":R}.
"""

import argparse
import json
import os
import queue
import sys
import threading
import time
from concurrent import futures

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import grpc  # noqa: E402

import API_pb2  # noqa: E402

METHOD = "/api.IstService/StreamingRecognize"

_print_lock = threading.Lock()


def emit(event):
    line = json.dumps(event, ensure_ascii=False, sort_keys=True)
    with _print_lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


class Stream:
    def __init__(self, number):
        self.number = number
        self.events = queue.Queue()


class Engine:
    def __init__(self):
        self.lock = threading.Lock()
        self.count = 0
        self.current = None
        self.hold = False
        self.quiet = False
        self.requests = 0
        self.bytes = 0

    def recognize(self, requests, context):
        with self.lock:
            self.count += 1
            stream = Stream(self.count)
            self.current = stream
        emit({"event": "stream", "stream": stream.number})
        context.add_callback(lambda: stream.events.put(("cancelled",)))
        threading.Thread(target=self.read, args=(stream, requests), daemon=True).start()
        half_closed = False
        while True:
            item = stream.events.get()
            kind = item[0]
            if kind == "reply":
                yield item[1]
            elif kind == "half-closed":
                half_closed = True
                if not self.hold:
                    return
            elif kind == "release" and half_closed:
                return
            elif kind == "close":
                stream.how = "closed"
                return
            elif kind == "fail":
                stream.how = "failed"
                context.abort(grpc.StatusCode(item[1]), item[2])
            elif kind == "cancelled":
                return

    def read(self, stream, requests):
        index = 0
        how = "half-closed"
        try:
            for request in requests:
                self.take(stream, index, request)
                index += 1
        except grpc.RpcError:
            how = "cancelled"
        except Exception as error:  # a stream torn down while reading
            how = "cancelled (%s)" % type(error).__name__
        emit({"event": "stream-end", "stream": stream.number, "requests": index,
              "how": getattr(stream, "how", how)})
        stream.events.put(("half-closed",))

    def take(self, stream, index, request):
        audio = request.audio_content
        with self.lock:
            self.requests += 1
            self.bytes += len(audio)
            quiet = self.quiet
        if quiet:
            return
        base = request.base_config
        emit({"event": "request", "stream": stream.number, "index": index, "bytes": len(audio),
              "zero": audio == bytes(len(audio)), "is_final": request.is_final,
              "language": request.language, "trans_language": request.trans_language,
              "hot_word_id": request.hot_word_id, "format": request.format,
              "sample_rate": request.sample_rate, "has_base": request.HasField("base_config"),
              "appid": base.appid, "uid": base.uid, "deviceid": base.deviceid, "version": base.version,
              "df": base.df, "requestid": base.requestid, "accesskey": base.accesskey})

    def command(self, command):
        cmd = command.get("cmd")
        with self.lock:
            stream = self.current
        if cmd == "reply" and stream:
            response = API_pb2.IstResponseStreaming(
                content=command.get("content", ""), code=command.get("code", "000000"),
                type=command.get("type", "0"), trace_id=command.get("trace_id", ""),
                is_final=command.get("is_final", False))
            stream.events.put(("reply", response.SerializeToString()))
        elif cmd == "reply-invalid-utf8" and stream:
            # code "000000" (field 3), then content (field 4) with bytes that are not UTF-8
            stream.events.put(("reply", b"\x1a\x06000000\x22\x02\xff\xfe"))
        elif cmd == "close" and stream:
            stream.events.put(("close",))
        elif cmd == "fail" and stream:
            code = next(c for c in grpc.StatusCode if c.value[0] == command.get("code", 13))
            stream.events.put(("fail", code.value, command.get("details", "failed")))
        elif cmd == "hold":
            self.hold = command.get("on", True)
            if not self.hold and stream:
                stream.events.put(("release",))
        elif cmd == "quiet":
            with self.lock:
                self.quiet = command.get("on", True)
        elif cmd == "stats":
            with self.lock:
                emit({"event": "stats", "requests": self.requests, "bytes": self.bytes})
        emit({"event": "done", "cmd": cmd})


def serve(args):
    if args.start_delay:
        time.sleep(args.start_delay / 1000.0)
    engine = Engine()
    handler = grpc.method_handlers_generic_handler("api.IstService", {
        "StreamingRecognize": grpc.stream_stream_rpc_method_handler(
            engine.recognize,
            request_deserializer=API_pb2.IstRequestStreaming.FromString,
            response_serializer=lambda raw: raw),
    })
    server = grpc.server(futures.ThreadPoolExecutor(max_workers=16))
    server.add_generic_rpc_handlers((handler,))
    port = server.add_insecure_port("127.0.0.1:%d" % args.port)
    try:
        server.add_insecure_port("[::1]:%d" % port)
    except RuntimeError:
        pass  # no IPv6 loopback here
    server.start()
    emit({"event": "ready", "port": port})
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        try:
            command = json.loads(line)
        except ValueError as error:
            emit({"event": "error", "line": line, "what": str(error)})
            continue
        engine.command(command)
    server.stop(0)


def client(args):
    channel = grpc.insecure_channel(args.target)
    call = channel.stream_stream(METHOD, request_serializer=lambda r: r.SerializeToString(),
                                 response_deserializer=API_pb2.IstResponseStreaming.FromString)
    sent = [0]

    def requests():
        end = time.monotonic() + args.seconds
        base = API_pb2.BaseConfig(appid="lumo-web-client", version="1.1.2.6", requestid="test")
        next_send = time.monotonic()
        while time.monotonic() < end:
            yield API_pb2.IstRequestStreaming(base_config=base, language="cn", format="pcm",
                                              audio_content=bytes(range(256)) * 5)
            sent[0] += 1
            next_send += 0.040
            time.sleep(max(0.0, next_send - time.monotonic()))
        yield API_pb2.IstRequestStreaming(base_config=base, language="cn", format="pcm",
                                          audio_content=bytes(1280), is_final=True)
        sent[0] += 1

    for _ in call(requests()):
        pass
    emit({"event": "client-done", "requests": sent[0]})


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", nargs="?", default="serve", choices=["serve", "client"])
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--start-delay", type=int, default=0)
    parser.add_argument("--target", default="127.0.0.1:40001")
    parser.add_argument("--seconds", type=float, default=10)
    args = parser.parse_args()
    if args.mode == "client":
        client(args)
    else:
        serve(args)


if __name__ == "__main__":
    main()
