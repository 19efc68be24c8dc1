#!/usr/bin/python3
"""Stand-in for the API gateway module "apiGateway", outside the system.

A client of the message-queue server stand-in (mq_server.py, whose frame codec
and bodies it shares), speaking the gateway envelopes over these topics:
    "apiGateway"            directives from the modules (its inbox)
    "apiGateway.common"     the common channel: broadcasts, and its own
                            "apiGatewaySubscribeSuccess"
    "apiGateway.to.MODULE"  what it sends to a module

It answers "registerApi" and "unregisterApi" (200, or 201 for a name given
with --refuse), routes "requestApi" to the module named in it and the
serving module's "resRequestApi" back to the caller, turns "sendCallback"
into the caller's "onCallback", and fans "broadcastApi" out to the modules
that subscribed the API ("subscribeApi").

    gateway_peer.py --port P [--refuse API]... [--echo-module NAME] [--quiet]

It prints one JSON event per line, first {"event":"ready"} once logged in and
subscribed, and takes one JSON command per line, each answered with
{"event":"done","cmd":...} (a request first with {"event":"requested"} and its
id):
    {"cmd":"request","module":M,"api":A,"args":TEXT[,"requestId":ID]}
        calls M's API A as the module "gateway-peer" (under a new id unless
        given); its answers come back as {"event":"ack"} and
        {"event":"callback"} events with "requestId", "res" (and "args")
    {"cmd":"publish","topic":T,"text":TEXT}            any text on any topic
    {"cmd":"quit"}
Events: "envelope" (every envelope read, with its topic; not with --quiet),
"registered", "broadcast", "ack", "callback", "error".
--echo-module NAME: requests to module NAME are answered by the peer itself:
"resRequestApi" 100, then "onCallback" 200 with the request's args.
"""

import argparse
import asyncio
import json
import os
import sys
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mq_server  # noqa: E402  the frame codec and the bodies

GATEWAY_TOPIC = "apiGateway"
COMMON_TOPIC = "apiGateway.common"
INBOX = "apiGateway.to."
OWN_MODULE = "gateway-peer"
ALL_MODULES = "subscribe_all_apis_without_module_name"


emit = mq_server.emit


def body_of(kind, code, **fields):
    message = mq_server.CLASSES[kind]()
    message.msgHead.CopyFrom(mq_server.make_head(code, source=OWN_MODULE, dest="ZLSRV"))
    for name, value in fields.items():
        setattr(message, name, value.encode())
    return message.SerializeToString()


class Gateway:
    def __init__(self, args):
        self.args = args
        self.refused = set(args.refuse)
        self.writer = None
        self.callers = {}  # requestId -> calling module
        self.registered = {}  # module -> set of APIs
        self.subscribers = []  # (api, module of the API or ALL_MODULES, subscriber)
        self.waiting = {}  # request frame id -> future of its answer

    async def send_frame(self, msg_type, topic, body, protocol="0201"):
        raw = mq_server.encode_frame(msg_type, topic, body, protocol=protocol)
        self.writer.write(raw)
        await self.writer.drain()
        return raw[14:50].decode()

    async def request(self, msg_type, topic, body):
        frame_id = str(uuid.uuid4())
        future = asyncio.get_running_loop().create_future()
        self.waiting[frame_id] = future
        raw = mq_server.encode_frame(msg_type, topic, body, msg_id=frame_id)
        self.writer.write(raw)
        await self.writer.drain()
        return await asyncio.wait_for(future, 10)

    async def envelope(self, topic, envelope):
        text = json.dumps(envelope, ensure_ascii=False, sort_keys=True, separators=(",", ":"))
        await self.send_frame(100, topic, text.encode(), protocol="0101")

    async def to_module(self, module, envelope):
        if module == OWN_MODULE:
            return
        await self.envelope(INBOX + module, envelope)

    async def on_envelope(self, topic, text):
        try:
            envelope = json.loads(text)
        except ValueError as error:
            emit({"event": "error", "error": "not JSON: %s" % error, "topic": topic, "text": text})
            return
        if not self.args.quiet:
            emit({"event": "envelope", "topic": topic, "envelope": envelope})
        directives = envelope.get("directives")
        request_id = envelope.get("requestId", "")
        if topic == COMMON_TOPIC:
            if directives == "broadcastApi":
                await self.broadcast(envelope)
            return
        if directives in ("registerApi", "unregisterApi"):
            module, api = envelope.get("module", ""), envelope.get("api", "")
            first = module not in self.registered
            apis = self.registered.setdefault(module, set())
            res = 201 if api in self.refused else 200
            if res == 200:
                (apis.add if directives == "registerApi" else apis.discard)(api)
            answer = "resRegisterApi" if directives == "registerApi" else "resUnRegisterApi"
            await self.to_module(module, {"api": api, "directives": answer, "requestId": request_id, "res": res})
            emit({"event": "registered", "module": module, "api": api, "directives": directives, "res": res,
                  "requestId": request_id})
            if first:
                await self.envelope(COMMON_TOPIC, {"directives": "apiGatewaySubscribeSuccess"})
        elif directives == "requestApi":
            self.callers[request_id] = envelope.get("from", "")
            target = envelope.get("module", "")
            if target == self.args.echo_module:
                await self.answer(request_id, 100)
                await self.callback(request_id, 200, envelope.get("args"))
            else:
                await self.to_module(target, envelope)
        elif directives == "resRequestApi":
            await self.answer(request_id, envelope.get("res"))
        elif directives == "sendCallback":
            await self.callback(request_id, envelope.get("res"), envelope.get("args"))
        elif directives == "subscribeApi":
            self.subscribers.append((envelope.get("api"), envelope.get("module"), envelope.get("from")))

    async def answer(self, request_id, res):
        caller = self.callers.get(request_id)
        if caller == OWN_MODULE:
            emit({"event": "ack", "requestId": request_id, "res": res})
        elif caller is not None:
            await self.to_module(caller, {"directives": "resRequestApi", "requestId": request_id, "res": res})

    async def callback(self, request_id, res, args):
        caller = self.callers.get(request_id)
        if caller == OWN_MODULE:
            # Kept: the peer may make several calls under one id.
            emit({"event": "callback", "requestId": request_id, "res": res, "args": args})
        elif caller is not None:
            del self.callers[request_id]
            await self.to_module(caller, {"args": args, "directives": "onCallback", "requestId": request_id,
                                          "res": res})

    async def broadcast(self, envelope):
        api, sender = envelope.get("api"), envelope.get("from")
        emit({"event": "broadcast", "api": api, "from": sender, "args": envelope.get("args")})
        for wanted, module, subscriber in self.subscribers:
            if wanted == api and module in (sender, ALL_MODULES):
                await self.to_module(subscriber, envelope)

    async def read(self, reader):
        frames = mq_server.FrameReader()
        while True:
            chunk = await reader.read(65536)
            if not chunk:
                emit({"event": "closed"})
                return
            for kind, item, raw in frames.feed(chunk):
                if kind == "bad":
                    emit({"event": "error", "error": item})
                    continue
                waiter = self.waiting.pop(item["id"], None)
                if waiter is not None and item["type"] == 1000:
                    waiter.set_result(mq_server.parse_body(item))
                elif item["type"] == 100 and item["protocol"] == "0101":
                    await self.on_envelope(item["topic"], item["body"].decode("utf-8", "replace"))

    async def command(self, command):
        name = command.get("cmd")
        if name == "request":
            request_id = command.get("requestId") or str(uuid.uuid4()).upper()
            self.callers[request_id] = OWN_MODULE
            await self.to_module_request(command, request_id)
            emit({"event": "requested", "requestId": request_id})
        elif name == "publish":
            await self.send_frame(100, command["topic"], command["text"].encode(), protocol="0101")
        elif name == "quit":
            return False
        else:
            raise ValueError("unknown command %r" % name)
        return True

    async def to_module_request(self, command, request_id):
        args = command.get("args", "")
        try:
            value = json.loads(args)
        except ValueError:
            value = args
        await self.envelope(INBOX + command["module"], {
            "api": command["api"], "args": value, "directives": "requestApi", "force": False, "from": OWN_MODULE,
            "module": command["module"], "requestId": request_id, "timeout": command.get("timeout", 0)})

    async def run(self):
        reader, self.writer = await asyncio.open_connection(self.args.host, self.args.port)
        reading = asyncio.create_task(self.read(reader))
        login = await self.request(1, "T000", body_of("__LoginMsg__", 1, userName="gateway", password="gateway",
                                                      clientId=self.args.client_id))
        if login.get("result") != "0":
            emit({"event": "error", "error": "login refused: %r" % login})
            return
        for topic in (GATEWAY_TOPIC, COMMON_TOPIC):
            await self.request(3, "T000", body_of("__SubscribeMsg__", 3, topic=topic))
        emit({"event": "ready"})
        # The server stand-in's command loop: one JSON command a line, each
        # answered with "done" (or "error").
        await mq_server.Server.commands(self)
        reading.cancel()
        self.writer.close()


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--client-id", default="apiGateway")
    parser.add_argument("--refuse", action="append", default=[], help="API names whose registration is refused")
    parser.add_argument("--echo-module", default="", help="a module the peer serves itself, echoing the args")
    parser.add_argument("--quiet", action="store_true", help="no envelope events")
    args = parser.parse_args(argv)
    asyncio.run(Gateway(args).run())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
