<?php
// A reference of the game server's API in PHP 8.2 with SQLite, written the way a PHP operator would: one
// script behind php-fpm, one PDO connection per request (persistent when RUMMY_PDO_PERSISTENT is 1), durable
// writes (WAL, synchronous FULL). It answers the three commands the game sends, with the same JSON as
// rummy-server, and serves only as the other side of bench/api/reference/compare.py.

header('Content-Type: application/json');

function store(): PDO {
  $db = new PDO('sqlite:' . getenv('RUMMY_DB'), null, null, [
    PDO::ATTR_ERRMODE => PDO::ERRMODE_EXCEPTION,
    PDO::ATTR_PERSISTENT => getenv('RUMMY_PDO_PERSISTENT') === '1',
  ]);
  $db->exec('PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA busy_timeout=5000');
  return $db;
}

function profiles(array $rows): string {
  $players = array_map(fn($row) => [
    'name' => $row['name'],
    'avatarUrl' => $row['avatarUrl'],
    'score' => (int)$row['score'],
    'id' => $row['id'],
  ], $rows);
  return json_encode(['Profiles' => ['player' => $players]]);
}

$command = $_REQUEST['command'] ?? '';
try {
  if ($command === 'getPlayer') {
    $query = store()->prepare('SELECT id, name, avatarUrl, score FROM profiles WHERE id = ?');
    $query->execute([(string)($_GET['id'] ?? '')]);
    echo profiles($query->fetchAll(PDO::FETCH_ASSOC));
  } elseif ($command === 'getRandomPlayers') {
    $db = store();
    $last = (int)$db->query('SELECT max(rowid) FROM profiles')->fetchColumn();
    $picks = [];
    for ($i = 0; $i < 3 && $last > 0; $i++) $picks[] = random_int(1, $last);
    $rows = [];
    if ($picks) {
      $query = $db->prepare('SELECT id, name, avatarUrl, score FROM profiles WHERE rowid IN (?, ?, ?)');
      $query->execute(array_pad($picks, 3, 0));
      $rows = $query->fetchAll(PDO::FETCH_ASSOC);
    }
    echo profiles($rows);
  } elseif ($command === 'setPlayerProfile' && $_SERVER['REQUEST_METHOD'] === 'POST') {
    $write = store()->prepare('INSERT INTO profiles (id, name, avatarUrl, score) VALUES (?, ?, ?, ?) ' .
                              'ON CONFLICT(id) DO UPDATE SET name = excluded.name, ' .
                              'avatarUrl = excluded.avatarUrl, score = excluded.score');
    $write->execute([(string)($_POST['id'] ?? ''), (string)($_POST['name'] ?? ''),
                     (string)($_POST['avatarUrl'] ?? ''), (int)($_POST['score'] ?? 0)]);
    echo '{"ok":true}';
  } else {
    http_response_code(400);
    echo '{"error":"unknown command"}';
  }
} catch (Throwable $e) {
  http_response_code(500);
  echo json_encode(['error' => $e->getMessage()]);
}
