#!/usr/bin/env python3
"""A local SMTP server for the e-mail tests of the entry forms (aiosmtpd).

Listens on a free loopback port, writes that port into --port-file once it accepts connections,
and stores every message it accepts as received (envelope and content) in --mail-dir. Runs until
it is terminated.

  --cert/--key     offer STARTTLS with this certificate (without: no STARTTLS, no AUTH)
  --implicit-tls   speak TLS from the first byte instead (with --cert/--key)
  --login U:P      the one login accepted (AUTH is required once TLS is up)
  --refuse-rcpt    answers every RCPT TO with 550
  --drop-in-data   closes the connection when the message data arrives
Each AUTH attempt is noted in <mail-dir>/auth-attempts.
"""
import argparse
import asyncio
import os
import socket
import ssl
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Handler:
    def __init__(self, args):
        self.args = args
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.args.refuse_rcpt:
            return "550 5.1.1 Empfaenger unbekannt"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.args.drop_in_data:
            server.transport.close()
            return "421 closing"
        self.count += 1
        base = os.path.join(self.args.mail_dir, "mail%d" % self.count)
        with open(base + ".envelope", "w") as f:
            f.write(envelope.mail_from + "\n" + "\n".join(envelope.rcpt_tos) + "\n")
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        return "250 Message accepted"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port-file", required=True)
    p.add_argument("--mail-dir", required=True)
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--login", default="")
    p.add_argument("--refuse-rcpt", action="store_true")
    p.add_argument("--drop-in-data", action="store_true")
    p.add_argument("--implicit-tls", action="store_true")
    args = p.parse_args()

    def authenticator(server, session, envelope, mechanism, auth_data):
        with open(os.path.join(args.mail_dir, "auth-attempts"), "a") as f:
            f.write(mechanism + "\n")
        ok = isinstance(auth_data, LoginPassword) and \
            (auth_data.login + b":" + auth_data.password).decode() == args.login
        return AuthResult(success=ok, handled=False)

    kwargs = {}
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
        if args.implicit_tls:
            kwargs = dict(ssl_context=context, authenticator=authenticator, auth_required=bool(args.login),
                          auth_require_tls=False)
        else:
            kwargs = dict(tls_context=context, require_starttls=True, authenticator=authenticator,
                          auth_required=bool(args.login), auth_require_tls=True)
    port = free_port()
    controller = Controller(Handler(args), hostname="127.0.0.1", port=port, **kwargs)
    controller.start()
    with open(args.port_file + ".tmp", "w") as f:
        f.write(str(port))
    os.rename(args.port_file + ".tmp", args.port_file)
    try:
        while True:
            time.sleep(1)
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
