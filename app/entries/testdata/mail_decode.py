#!/usr/bin/env python3
"""Prints what the e-mail tests check of a received message, one field per line:
subject (decoded), date, message-id, body (decoded, lines joined by '|'), attachment name,
attachment bytes as hex, and the number of To/Cc/Bcc headers."""
import sys
from email import policy
from email.parser import BytesParser

with open(sys.argv[1], "rb") as f:
    msg = BytesParser(policy=policy.default).parse(f)
body = msg.get_body(preferencelist=("plain",))
attachments = list(msg.iter_attachments())
print("subject=" + str(msg["subject"]))
print("date=" + str(msg["date"]))
print("message-id=" + str(msg["message-id"]))
print("body=" + "|".join(body.get_content().splitlines()))
print("attachment=" + (attachments[0].get_filename() if attachments else ""))
print("bytes=" + (attachments[0].get_payload(decode=True).hex() if attachments else ""))
print("recipient-headers=%d" % sum(len(msg.get_all(h) or []) for h in ("To", "Cc", "Bcc")))
