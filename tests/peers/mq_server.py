#!/usr/bin/python3
"""Stand-in for the local message-queue server "qorv.wyn.mq.exe".

Written apart from the client library: its own frame codec and its own
description of the message bodies, so that a mistake shared with the client
cannot pass unseen.

    mq_server.py [options]       serve on 127.0.0.1, driven by the test
    mq_server.py decode          read frames from stdin, print them as JSON

Serving, it prints one JSON event per line on stdout, first
{"event":"ready","port":P,"pid":N}, and takes one JSON command per line on
stdin; every command is answered with {"event":"done","cmd":...}. See
COMMANDS below and the options in parse_args.
"""

import argparse
import asyncio
import json
import os
import random
import subprocess
import sys
import time
import uuid

from google.protobuf import descriptor_pb2, descriptor_pool, message_factory

# --- frames -----------------------------------------------------------------

MAGIC = b"{zelk!"
FIXED = 62  # magic 6, length 8, id 36, type 4, topic length 2, reply, qos, protocol 4


def encode_frame(msg_type, topic, body, reply=0, qos=0, protocol=b"0201", msg_id=None):
    topic = topic.encode() if isinstance(topic, str) else topic
    body = body.encode() if isinstance(body, str) else body
    protocol = protocol.encode() if isinstance(protocol, str) else protocol
    msg_id = (msg_id or str(uuid.uuid4())).encode()
    assert len(msg_id) == 36 and 1 <= len(topic) <= 255 and 0 <= msg_type <= 0xFFFF
    length = FIXED + len(topic) + len(body)
    return (MAGIC + b"%08x" % length + msg_id + b"%04x" % msg_type + b"%02x" % len(topic) + topic
            + b"%d%d" % (reply, qos) + protocol + body)


def _hex(field):
    text = field.decode("ascii", "replace")
    if not text or any(c not in "0123456789abcdefABCDEF" for c in text):
        raise ValueError("field %r is not hexadecimal" % text)
    return int(text, 16)


def parse_frame(raw):
    """One whole frame, strictly: every field must be what the format says."""
    if len(raw) < FIXED + 1 or raw[:6] != MAGIC:
        raise ValueError("too short or no magic")
    length = _hex(raw[6:14])
    if length != len(raw):
        raise ValueError("length field %d for %d bytes" % (length, len(raw)))
    msg_id = raw[14:50].decode("ascii")
    uuid.UUID(msg_id)
    msg_type = _hex(raw[50:54])
    topic_len = _hex(raw[54:56])
    if not 1 <= topic_len <= 255 or 56 + topic_len + 6 > len(raw):
        raise ValueError("topic length %d" % topic_len)
    at = 56 + topic_len
    topic = raw[56:at]
    reply, qos = raw[at:at + 1], raw[at + 1:at + 2]
    if reply not in (b"0", b"1") or qos not in (b"0", b"1"):
        raise ValueError("reply %r qos %r" % (reply, qos))
    protocol = raw[at + 2:at + 6]
    if protocol not in (b"0101", b"0201"):
        raise ValueError("protocol %r" % protocol)
    return {"id": msg_id, "type": msg_type, "topic": topic.decode("utf-8", "replace"), "topic_bytes": topic,
            "reply": int(reply), "qos": int(qos), "protocol": protocol.decode(), "body": raw[at + 6:],
            "length": length}


class FrameReader:
    """Cuts frames out of a byte stream by magic and length field."""

    def __init__(self):
        self.data = bytearray()

    def feed(self, chunk):
        self.data += chunk
        out = []
        while True:
            start = self.data.find(MAGIC)
            if start < 0:
                keep = len(MAGIC) - 1
                if len(self.data) > keep:
                    out.append(("bad", "noise", bytes(self.data[:-keep])))
                    del self.data[:-keep]
                return out
            if start > 0:
                out.append(("bad", "noise", bytes(self.data[:start])))
                del self.data[:start]
            if len(self.data) < 14:
                return out
            try:
                length = _hex(bytes(self.data[6:14]))
            except ValueError:
                length = -1
            if length < FIXED + 1 or length >= 1000000:
                out.append(("bad", "length field %r" % bytes(self.data[6:14]), bytes(self.data[:14])))
                del self.data[:1]
                continue
            if len(self.data) < length:
                return out
            raw = bytes(self.data[:length])
            del self.data[:length]
            try:
                out.append(("frame", parse_frame(raw), raw))
            except (ValueError, UnicodeDecodeError) as error:
                out.append(("bad", str(error), raw))


# --- bodies -----------------------------------------------------------------

B, S = descriptor_pb2.FieldDescriptorProto.TYPE_BYTES, descriptor_pb2.FieldDescriptorProto.TYPE_STRING
REQ, REP = descriptor_pb2.FieldDescriptorProto.LABEL_REQUIRED, descriptor_pb2.FieldDescriptorProto.LABEL_REPEATED
HEAD = (1, "msgHead", REQ, "__MsgHead__")

# The bodies this server reads or writes, field by field.
BODIES = {
    "__MsgHead__": [(1, "msgType", REQ, B), (2, "sourceId", REQ, B), (3, "destId", REQ, B),
                    (4, "timestamp", REQ, B), (5, "checksum", REQ, B)],
    "__LoginMsg__": [HEAD, (2, "userName", REQ, B), (3, "password", REQ, B), (4, "clientId", REQ, B)],
    "__LogoutMsg__": [HEAD, (2, "clientId", REQ, B)],
    "__AppExitMsg__": [HEAD, (2, "type", REQ, S), (3, "data", REQ, S)],
    "__SubscribeMsg__": [HEAD, (2, "topic", REQ, B)],
    "__HeartbeatMsg__": [HEAD, (2, "clientId", REQ, B), (3, "result", REQ, B), (4, "desc", REQ, B)],
    "__RequestOnlineUsersMsg__": [HEAD],
    "__RequestPersistentTopicMsg__": [HEAD, (2, "topic", REQ, B)],
    "__RequestOnlineUsersAckMsg__": [HEAD, (2, "clientId", REP, B)],
    "__CommonMsgAck__": [HEAD, (2, "result", REQ, B), (3, "desc", REQ, B)],
}


def _build_classes():
    file_proto = descriptor_pb2.FileDescriptorProto(name="mq_server_bodies.proto", package="ZELK")
    for name, fields in BODIES.items():
        message = file_proto.message_type.add(name=name)
        for number, field_name, label, kind in fields:
            field = message.field.add(name=field_name, number=number, label=label)
            if isinstance(kind, str):
                field.type = descriptor_pb2.FieldDescriptorProto.TYPE_MESSAGE
                field.type_name = ".ZELK." + kind
            else:
                field.type = kind
    pool = descriptor_pool.DescriptorPool()
    pool.Add(file_proto)
    factory = message_factory.MessageFactory(pool)
    return {name: factory.GetPrototype(pool.FindMessageTypeByName("ZELK." + name)) for name in BODIES}


CLASSES = _build_classes()

# Which body a frame of each type carries.
BODY_OF_TYPE = {1: "__LoginMsg__", 2: "__LogoutMsg__", 3: "__SubscribeMsg__", 4: "__SubscribeMsg__",
                5: "__RequestOnlineUsersMsg__", 7: "__SubscribeMsg__", 8: "__RequestPersistentTopicMsg__",
                1000: "__CommonMsgAck__", 1005: "__RequestOnlineUsersAckMsg__", 1006: "__HeartbeatMsg__"}


def body_name(frame):
    if frame["protocol"] != "0201":
        return None
    if frame["type"] == 100 and frame["topic"] == "SERVICE_PM_TOPIC":
        return "__AppExitMsg__"
    return BODY_OF_TYPE.get(frame["type"])


def _text(value):
    return value.decode("utf-8", "replace") if isinstance(value, bytes) else value


def body_fields(message):
    out = {}
    for field, value in message.ListFields():
        if field.message_type is not None and field.label != REP:
            out[field.name] = body_fields(value)
        elif field.label == REP:
            out[field.name] = [_text(v) for v in value]
        else:
            out[field.name] = _text(value)
    return out


def parse_body(frame):
    """The body's fields as a dict, or None; raises when it does not parse."""
    name = body_name(frame)
    if name is None:
        return None
    message = CLASSES[name]()
    message.ParseFromString(frame["body"])  # fails on a missing required field
    return body_fields(message)


def make_head(kind, source="ZLSRV", dest="client"):
    head = CLASSES["__MsgHead__"]()
    head.msgType, head.sourceId, head.destId = str(kind).encode(), source.encode(), dest.encode()
    head.timestamp, head.checksum = str(int(time.time() * 1000)).encode(), b"---"
    return head


def ack_body(kind, result, desc, dest):
    ack = CLASSES["__CommonMsgAck__"]()
    ack.msgHead.CopyFrom(make_head(kind, dest=dest))
    ack.result, ack.desc = str(result).encode(), desc.encode()
    return ack.SerializeToString()


def frame_event(frame, conn=None):
    event = {k: v for k, v in frame.items() if k not in ("body", "topic_bytes")}
    event["body_hex"] = frame["body"].hex()
    try:
        event["fields"] = parse_body(frame)
    except Exception as error:  # a body that does not parse is reported, not fatal
        event["body_error"] = str(error)
    if frame["protocol"] == "0101":
        event["text"] = frame["body"].decode("utf-8", "replace")
    if conn is not None:
        event["conn"] = conn
    return event


# --- publishing the port and pid -------------------------------------------

def data_home():
    return os.environ.get("XDG_DATA_HOME") or os.path.join(os.path.expanduser("~"), ".local", "share")


class Registry:
    """The user's registry store, through the platform's lreg probe beside this script."""

    LREG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lreg")

    @staticmethod
    def set_dword(key_path, name, value):
        subprocess.run([Registry.LREG, "set", key_path, name, "dword", str(value)], check=True)

    @staticmethod
    def delete_value(key_path, name):
        subprocess.run([Registry.LREG, "delete", key_path, name], check=False, stdout=subprocess.DEVNULL)


def publish(args, port, pid, where):
    for place in where:
        if place == "reg1":
            Registry.set_dword(args.reg_path1, "mq_listen_port", port)
        elif place == "reg2":
            Registry.set_dword(args.reg_path2, "mq_listen_port", port)
        elif place == "regpid":
            Registry.set_dword(args.reg_path1, "mq_srv_pid", pid)
        elif place == "ini":
            folder = os.path.join(data_home(), args.ini_dir)
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "wyn.ini"), "w") as out:
                out.write("[mq]\nmq_listen_port=%d\n" % port)
        elif place == "piddat":
            folder = os.path.join(data_home(), "brpavo")
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "pid.dat"), "w") as out:
                out.write("%d\n" % pid)
        elif place:
            raise ValueError("unknown place to publish: " + place)


def unpublish(args):
    for key, name in ((args.reg_path1, "mq_listen_port"), (args.reg_path2, "mq_listen_port"),
                      (args.reg_path1, "mq_srv_pid")):
        Registry.delete_value(key, name)
    for path in (os.path.join(data_home(), args.ini_dir, "wyn.ini"), os.path.join(data_home(), "brpavo", "pid.dat")):
        if os.path.exists(path):
            os.remove(path)


# --- the server -------------------------------------------------------------

def emit(event):
    sys.stdout.write(json.dumps(event, ensure_ascii=False) + "\n")
    sys.stdout.flush()


class Knobs:
    """What the test can change, at start (options) or later ("set")."""

    def __init__(self, args):
        self.user, self.password = args.user, args.password
        self.login_result = args.login_result
        self.withhold = set(args.withhold)
        self.answer = dict(args.answer)
        self.delay_ms = args.delay_ms
        self.login_delay_ms = args.login_delay_ms
        self.split = args.split
        self.split_pause_ms = args.split_pause_ms
        self.noise = args.noise

    def set(self, changes):
        for key, value in changes.items():
            if key == "withhold":
                self.withhold = {int(v) for v in value}
            elif key == "answer":
                self.answer = {int(k): int(v) for k, v in value.items()}
            elif hasattr(self, key):
                setattr(self, key, value)
            else:
                raise ValueError("unknown knob " + key)


class Connection:
    def __init__(self, server, number, reader, writer):
        self.server, self.number, self.reader, self.writer = server, number, reader, writer
        self.frames = FrameReader()
        self.client_id = None
        self.logged_in = False
        self.topics = set()
        self.outbox = asyncio.Queue()

    async def write_frame(self, raw, first=False):
        knobs = self.server.knobs
        data = raw
        if knobs.noise and not first:
            data = bytes(random.choice(b"abcdefgz0123!") for _ in range(knobs.noise)) + raw
        await self.outbox.put(data)

    async def sender(self):
        knobs = self.server.knobs
        while True:
            data = await self.outbox.get()
            if data is None:
                return
            step = knobs.split or len(data)
            for at in range(0, len(data), step):
                self.writer.write(data[at:at + step])
                await self.writer.drain()
                if at + step < len(data):
                    await asyncio.sleep(knobs.split_pause_ms / 1000)

    async def answer(self, request, kind, result, desc=""):
        knobs = self.server.knobs
        if request["type"] in knobs.withhold:
            emit({"event": "withheld", "conn": self.number, "kind": kind})
            return
        result = knobs.answer.get(request["type"], result)
        delay = knobs.login_delay_ms if request["type"] == 1 else knobs.delay_ms
        if delay:
            await asyncio.sleep(delay / 1000)
        topic = request.get("answer_topic") or request["topic_bytes"]
        raw = encode_frame(1000, topic, ack_body(kind, result, desc, self.client_id or ""), msg_id=request["id"])
        await self.write_frame(raw, first=request["type"] == 1)
        emit({"event": "answered", "conn": self.number, "kind": kind, "result": result, "id": request["id"]})

    async def handle(self, frame):
        emit(dict(frame_event(frame, self.number), event="frame"))
        try:
            fields = parse_body(frame)
        except Exception:
            fields = None
        kind = frame["type"]
        if kind == 1:
            await self.login(frame, fields)
        elif kind == 2:
            await self.answer(frame, 1002, 0, "登出成功")
        elif kind in (3, 4, 7):
            topic = (fields or {}).get("topic", "")
            if not topic:
                await self.answer(frame, 1000 + kind, 25, "主题为空")
                return
            frame["answer_topic"] = topic.encode()
            if kind == 3:
                self.topics.add(topic)
                await self.answer(frame, 1003, 0, "订阅成功")
            elif kind == 4:
                self.topics.discard(topic)
                await self.answer(frame, 1004, 0, "取消订阅成功")
            else:
                known = topic in self.server.stored or self.server.subscribed(topic)
                self.server.stored.pop(topic, None)
                await self.answer(frame, 1007, 0 if known else 26, "删除成功" if known else "主题不存在")
        elif kind == 5:
            await self.online_users(frame)
        elif kind == 8:
            for raw in self.server.stored.get(frame["topic"], []):
                await self.write_frame(raw)
            await self.answer(frame, 1009, 0, "持久化主题")
        elif 100 <= kind <= 999:
            await self.server.deliver(frame, sender=self)

    async def login(self, frame, fields):
        result, desc = 0, "注册成功"
        fields = fields or {}
        if not fields.get("clientId"):
            result, desc = 23, "客户端ID不能为空"
        knobs = self.server.knobs
        if knobs.user is not None and (fields.get("userName") != knobs.user or fields.get("password") != knobs.password):
            result, desc = 14, "用户名或密码不正确"
        if knobs.login_result is not None:
            result = knobs.login_result
        self.client_id = fields.get("clientId")
        await self.answer(frame, 1001, result, desc)
        if result == 0 and 1 not in knobs.withhold:
            self.logged_in = True
            await self.server.online_notice(self, 0, "上线")

    async def online_users(self, frame):
        knobs = self.server.knobs
        if 5 in knobs.withhold:
            return
        ack = CLASSES["__RequestOnlineUsersAckMsg__"]()
        ack.msgHead.CopyFrom(make_head(1005, dest=self.client_id or ""))
        for other in self.server.connections.values():
            if other.logged_in:
                ack.clientId.append(other.client_id.encode())
        if knobs.delay_ms:
            await asyncio.sleep(knobs.delay_ms / 1000)
        await self.write_frame(encode_frame(1005, "T000", ack.SerializeToString(), msg_id=frame["id"]))

    async def run(self):
        sender = asyncio.create_task(self.sender())
        try:
            while True:
                chunk = await self.reader.read(65536)
                if not chunk:
                    break
                for kind, item, raw in self.frames.feed(chunk):
                    if kind == "bad":
                        emit({"event": "bad", "conn": self.number, "reason": item, "hex": raw.hex()})
                    else:
                        await self.handle(item)
        except (ConnectionError, asyncio.CancelledError):
            pass
        finally:
            await self.outbox.put(None)
            try:
                await asyncio.wait_for(sender, 2)
            except Exception:
                pass
            self.writer.close()
            self.server.connections.pop(self.number, None)
            emit({"event": "closed", "conn": self.number})
            if self.logged_in:
                self.logged_in = False
                await self.server.online_notice(self, 1, "下线")


class Server:
    def __init__(self, args):
        self.args = args
        self.knobs = Knobs(args)
        self.connections = {}
        self.next_number = 1
        self.stored = {}  # topic -> frames kept for persistent-topic requests
        self.port = None

    def subscribed(self, topic):
        return any(topic in c.topics for c in self.connections.values())

    async def accept(self, reader, writer):
        number = self.next_number
        self.next_number += 1
        connection = Connection(self, number, reader, writer)
        self.connections[number] = connection
        emit({"event": "connected", "conn": number})
        await connection.run()

    async def deliver(self, frame, sender=None):
        """Publishes a frame on its topic: kept, and sent to the subscribers."""
        raw = encode_frame(frame["type"], frame["topic_bytes"], frame["body"], frame["reply"], frame["qos"],
                           frame["protocol"], frame["id"])
        self.stored.setdefault(frame["topic"], []).append(raw)
        if self.knobs.delay_ms:
            await asyncio.sleep(self.knobs.delay_ms / 1000)
        for connection in list(self.connections.values()):
            if connection is not sender and frame["topic"] in connection.topics:
                await connection.write_frame(raw)
                emit({"event": "delivered", "conn": connection.number, "id": frame["id"]})

    async def online_notice(self, about, state, desc):
        for connection in list(self.connections.values()):
            if connection is about or "HeartbeatTopic" not in connection.topics:
                continue
            notice = CLASSES["__HeartbeatMsg__"]()
            notice.msgHead.CopyFrom(make_head(1006, dest=connection.client_id or ""))
            notice.clientId, notice.result, notice.desc = (about.client_id or "").encode(), str(state).encode(), \
                desc.encode()
            await connection.write_frame(encode_frame(1006, "HeartbeatTopic", notice.SerializeToString()))

    def targets(self, command):
        conn = command.get("conn")
        return [c for n, c in self.connections.items() if conn is None or n == conn]

    async def command(self, command):
        name = command.get("cmd")
        if name == "publish":
            body = bytes.fromhex(command["body_hex"]) if "body_hex" in command else command.get("body", "").encode()
            frame = {"type": command.get("type", 150), "topic": command["topic"],
                     "topic_bytes": command["topic"].encode(), "body": body, "reply": command.get("reply", 0),
                     "qos": command.get("qos", 0), "protocol": command.get("protocol", "0101"),
                     "id": command.get("id") or str(uuid.uuid4())}
            await self.deliver(frame)
        elif name == "send":
            for connection in self.targets(command):
                await connection.outbox.put(bytes.fromhex(command["hex"]))
        elif name == "notice":
            about = Connection(self, 0, None, None)
            about.client_id = command["clientId"]
            await self.online_notice(about, command.get("state", 0), command.get("desc", ""))
        elif name == "drop":
            for connection in self.targets(command):
                connection.writer.close()
        elif name == "set":
            self.knobs.set({k: v for k, v in command.items() if k != "cmd"})
        elif name == "publish_port":
            publish(self.args, self.port, self.args.pid or os.getpid(), command.get("where", self.args.publish))
        elif name == "unpublish":
            unpublish(self.args)
        elif name == "quit":
            return False
        else:
            raise ValueError("unknown command %r" % name)
        return True

    async def commands(self):
        loop = asyncio.get_running_loop()
        reader = asyncio.StreamReader()
        await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
        while True:
            line = await reader.readline()
            if not line:
                return
            if not line.strip():
                continue
            try:
                command = json.loads(line)
                going_on = await self.command(command)
                emit({"event": "done", "cmd": command.get("cmd")})
                if not going_on:
                    return
            except Exception as error:
                emit({"event": "error", "error": str(error), "line": line.decode("utf-8", "replace")})

    async def serve(self):
        server = await asyncio.start_server(self.accept, self.args.host, self.args.port)
        self.port = server.sockets[0].getsockname()[1]
        publish(self.args, self.port, self.args.pid or os.getpid(), self.args.publish)
        emit({"event": "ready", "port": self.port, "pid": self.args.pid or os.getpid()})
        async with server:
            await self.commands()
        for connection in list(self.connections.values()):
            connection.writer.close()


def parse_args(argv):
    def pair(text):
        kind, code = text.split("=")
        return int(kind), int(code)

    def int_list(text):
        return [int(v) for v in text.split(",") if v]

    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0, help="0: a free port")
    parser.add_argument("--pid", type=int, default=0, help="process id to publish (the launcher's)")
    parser.add_argument("--publish", default="reg1,regpid", type=lambda t: [v for v in t.split(",") if v],
                        help="where to publish: reg1, reg2 (port under registry path 1 or 2), regpid (pid under "
                             "path 1), ini (wyn.ini), piddat (brpavo/pid.dat); empty for nowhere")
    parser.add_argument("--reg-path1", default="HKEY_CURRENT_USER\\Software\\qorv\\mq")
    parser.add_argument("--reg-path2", default="HKEY_CURRENT_USER\\Software\\qorv\\mq2")
    parser.add_argument("--ini-dir", default="qorv")
    parser.add_argument("--user", help="expected login name (any when not given)")
    parser.add_argument("--password", help="expected password")
    parser.add_argument("--login-result", type=int, help="answer every login with this result code")
    parser.add_argument("--withhold", type=int_list, default=[], help="request types left unanswered, e.g. 1,3")
    parser.add_argument("--answer", type=pair, action="append", default=[],
                        help="TYPE=CODE: answer requests of this type with this result")
    parser.add_argument("--delay-ms", type=int, default=0, help="wait before every answer and delivery")
    parser.add_argument("--login-delay-ms", type=int, default=0, help="wait before the login answer")
    parser.add_argument("--split", type=int, default=0, help="write frames in pieces of this many bytes")
    parser.add_argument("--split-pause-ms", type=int, default=20)
    parser.add_argument("--noise", type=int, default=0, help="noise bytes before every frame but the login answer")
    return parser.parse_args(argv)


def decode_stdin():
    reader = FrameReader()
    for kind, item, raw in reader.feed(sys.stdin.buffer.read()):
        if kind == "bad":
            emit({"bad": item, "hex": raw.hex()})
        else:
            emit(frame_event(item))
    if reader.data:
        emit({"bad": "incomplete", "hex": bytes(reader.data).hex()})


def main(argv):
    if argv[:1] == ["decode"]:
        decode_stdin()
        return 0
    args = parse_args(argv)
    asyncio.run(Server(args).serve())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
